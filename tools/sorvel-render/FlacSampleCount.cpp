#include "FlacSampleCount.h"

#include <memory>

#include <FLAC/stream_decoder.h>

namespace
{
FLAC__StreamDecoderWriteStatus countFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                                           void* count)
{
    *static_cast<juce::int64*> (count) += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// A damaged frame is skipped; the count tells.
void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
} // namespace

juce::int64 countFlacSamples (const juce::File& file)
{
    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                               &FLAC__stream_decoder_delete);
    juce::int64 count = 0;

    if (decoder == nullptr
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), countFrame, nullptr, ignoreError, &count)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return 0;

    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    FLAC__stream_decoder_finish (decoder.get());
    return count;
}
