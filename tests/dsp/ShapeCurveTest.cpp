#include "ShapeCurve.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ShapeCurve, EndsAreExactForEveryCurve)
{
    for (float curve : { -1.0f, -0.5f, -0.0011f, -0.0001f, 0.0f, 0.0001f, 0.0012f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (curve);
        EXPECT_EQ (applyCurve (0.0f, curve), 0.0f);
        EXPECT_EQ (applyCurve (1.0f, curve), 1.0f);
    }
}

TEST (ShapeCurve, TinyCurvesAreStraight)
{
    // 9 * 0.0001 = 0.0009 is below the straightness threshold; t comes back bit for bit.
    for (float t : { 0.1f, 0.37f, 0.5f, 0.93f })
    {
        EXPECT_EQ (applyCurve (t, 0.0001f), t);
        EXPECT_EQ (applyCurve (t, -0.0001f), t);
        EXPECT_EQ (applyCurve (t, 0.0f), t);
    }

    // Just above the threshold the exponential law is used, which is still near t.
    EXPECT_NEAR (applyCurve (0.5f, 0.0002f), 0.5f, 1e-3f);
}

TEST (ShapeCurve, MiddleOfABentSegment)
{
    const double expected = (std::exp (2.25) - 1.0) / (std::exp (4.5) - 1.0);
    EXPECT_NEAR (expected, 0.0953, 1e-4);
    EXPECT_NEAR (applyCurve (0.5f, 0.5f), expected, 1e-6);

    // A negative curve mirrors a positive one: f(t, -c) = 1 - f(1 - t, c).
    EXPECT_NEAR (applyCurve (0.5f, -0.5f), 1.0 - expected, 1e-6);
    EXPECT_NEAR (applyCurve (0.2f, -1.0f), 1.0f - applyCurve (0.8f, 1.0f), 1e-6f);
}

TEST (ShapeCurve, MonotoneAndInsideTheUnitRange)
{
    // Positive curves stay below the straight line, negative ones above it.
    for (int c = -20; c <= 20; ++c)
    {
        const float curve = static_cast<float> (c) / 20.0f;
        float previous = 0.0f;

        for (int i = 0; i <= 256; ++i)
        {
            const float t = static_cast<float> (i) / 256.0f;
            const float v = applyCurve (t, curve);

            ASSERT_GE (v, 0.0f) << "curve " << curve << " t " << t;
            ASSERT_LE (v, 1.0f) << "curve " << curve << " t " << t;
            ASSERT_GE (v, previous) << "curve " << curve << " t " << t;

            if (curve > 0.0f)
            {
                ASSERT_LE (v, t + 1e-6f);
            }
            else if (curve < 0.0f)
            {
                ASSERT_GE (v, t - 1e-6f);
            }

            previous = v;
        }
    }
}
