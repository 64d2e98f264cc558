#pragma once

#include <juce_events/juce_events.h>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Lets both message loops (the host's, and the plug-in's through the run
// loop the host lends it) deliver what is pending, for `milliseconds`.
inline void pump (int milliseconds)
{
    const auto end = juce::Time::currentTimeMillis() + milliseconds;
    while (juce::Time::currentTimeMillis() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Pumps until `condition` holds, for at most `timeoutMs`; returns whether it
// came true. What a test waits for (a repaint, a key's effect) arrives late
// on a loaded machine, so a test waits for it instead of a fixed time.
template <typename Condition>
bool pumpUntil (Condition&& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::currentTimeMillis() + timeoutMs;

    for (;;)
    {
        if (condition())
            return true;

        if (juce::Time::currentTimeMillis() >= end)
            return false;

        pump (10);
    }
}

// Delivers every message that either loop holds now, and what delivering
// them posts in turn, until none is left. A host runs its loop between
// closing a plug-in's view and releasing the plug-in: the plug-in's messages
// posted by the closing view (focus and pointer updates of its window) must
// reach it while it still lives, or they are left pending when its framework
// shuts down.
inline void deliverPendingMessages()
{
    const auto end = juce::Time::currentTimeMillis() + 10000;
    while (juce::detail::dispatchNextMessageOnSystemQueue (true) && juce::Time::currentTimeMillis() < end)
    {
    }
}
