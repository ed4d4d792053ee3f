// libFuzzer target: the frame decoder the data server runs on every byte a client sends.
// The first input byte chooses how the rest is cut into reads, so split headers, merged frames
// and stray bytes between frames are all explored. The same input also becomes a stream of valid
// frames cut into pieces of the sizes it names: exactly those frames must come out.
#include "protocol/TCP_Defs.h"

#include <QList>
#include <cstdint>
#include <cstdlib>

namespace {

void validFramesComeBack(const uint8_t* data, size_t size)
{
    // Frame k: its payload length is the next input byte, its payload the bytes that follow.
    QList<QByteArray> frames;
    QByteArray stream;
    for (size_t at = 0; at < size && frames.size() < 64;) {
        const size_t len = std::min<size_t>(data[at], size - at - 1);
        const QByteArray payload(reinterpret_cast<const char*>(data + at + 1), static_cast<qsizetype>(len));
        frames << wire::buildRequest(QStringLiteral("WX"), QStringLiteral("@_ANL1"), QDate(2024, 1, 1), payload,
                                     QStringLiteral("F%1").arg(frames.size()));
        stream += frames.back();
        at += 1 + len;
    }
    // Piece sizes taken from the input again, so cuts fall inside headers and magics too.
    wire::FrameDecoder decoder(wire::kMaxRequestPayload);
    qsizetype next = 0, off = 0;
    for (size_t i = 0; off < stream.size(); ++i) {
        const qsizetype n = 1 + (size ? data[i % size] % 101 : 0);
        for (const auto& ev : decoder.feed(stream.mid(off, n))) {
            if (ev.kind != wire::FrameDecoder::Event::FrameReady || next >= frames.size() ||
                ev.frame.header.encode() + ev.frame.payload != frames[next])
                std::abort();
            ++next;
        }
        off += n;
    }
    if (next != frames.size() || !decoder.idle())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    validFramesComeBack(data, size);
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
