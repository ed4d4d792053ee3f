// libFuzzer target: the frame decoder the data server runs on every byte a client sends.
// The first input byte chooses how the rest is cut into reads, so split headers, merged frames
// and stray bytes between frames are all explored.
#include "protocol/TCP_Defs.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t step = 1 + data[0] % 97;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    wire::FrameDecoder decoder(wire::kMaxRequestPayload);
    for (qsizetype off = 0; off < bytes.size(); off += static_cast<qsizetype>(step)) {
        for (const auto& ev : decoder.feed(bytes.mid(off, static_cast<qsizetype>(step)))) {
            if (ev.kind != wire::FrameDecoder::Event::FrameReady)
                continue;
            // A frame handed out is exactly as long as announced and never beyond the limit.
            if (ev.frame.payload.size() != ev.frame.header.sizeValue() ||
                ev.frame.payload.size() > wire::kMaxRequestPayload)
                std::abort();
            // What decodes must encode to a header of the fixed size again.
            if (ev.frame.header.encode().size() != WireHeader::kSize)
                std::abort();
        }
        // The decoder never holds more than one header and one maximal payload.
        if (decoder.buffered() > WireHeader::kSize + wire::kMaxRequestPayload + static_cast<qsizetype>(step))
            std::abort();
    }
    return 0;
}
