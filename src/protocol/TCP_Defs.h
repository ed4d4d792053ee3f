#pragma once
// The frame of the server link: a 93-byte header followed by the payload it announces.
// Pure data and byte handling, no socket: used by the workstation and by the data server.
#include "model/standardport.h"
#include "protocol/requestcodes.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

struct WireHeader {
    static constexpr int kSize = 93;
    // Offsets of the fields in the packed header.
    static constexpr int kOffStart = 0, kOffPlant = 5, kOffDate = 13, kOffCommand = 24, kOffStatus = 27,
                         kOffSize = 30, kOffName = 39, kOffChecksum = 80, kOffEnd = 88;
    static constexpr int kCapStart = 4, kCapPlant = 7, kCapDate = 10, kCapCommand = 2, kCapStatus = 2,
                         kCapSize = 8, kCapName = 40, kCapEnd = 4;

    QString start = QStringLiteral("$US$");
    QString plant;
    QString date;    // "dd.mm.yyyy"
    QString command; // two letters
    QString status;  // "OK" / "NO"
    QString size;    // eight decimal digits
    QString name;
    double checksum = 0.0;
    QString end = QStringLiteral("$VM$");
    // Set by decode: the first text field whose length byte claims more than its capacity (its
    // text is then only a cut of what the sender meant); empty when every field fits.
    QString overlongField;

    QByteArray encode() const;
    static WireHeader decode(const QByteArray& bytes); // reads the first 93 bytes
    // True when Start is exactly "$US$" and End exactly "$VM$", length bytes included.
    static bool hasMagic(const QByteArray& bytes);

    // Size read leniently: text that is not a whole number counts as 0.
    qint64 sizeValue() const;
    void setSize(qint64 n); // "0"-padded to eight digits
};
static_assert(WireHeader::kOffEnd + 1 + WireHeader::kCapEnd == WireHeader::kSize);

namespace wire {

// The port a workstation and a server use when their settings name none. The number itself sits
// in model/, because the workstation's settings files fall back to it below this layer.
inline constexpr quint16 kDefaultPort = kStandardPort;
inline constexpr int kMaxReplyPayload = 64000;
inline constexpr int kFrameBuffer = 64000;
inline constexpr int kMaxRequestPayload = kFrameBuffer - WireHeader::kSize; // 63,907
inline constexpr int kChunk = 8000;
inline constexpr int kDataInfoSize = 21;
// Older names of three request codes (protocol/requestcodes.h).
inline constexpr auto& kHistoryCommand = req::kHistory;
inline constexpr auto& kDeleteSelectionCommand = req::kSelectionDelete;
inline constexpr auto& kRenameSelectionCommand = req::kSelectionRename;

QString formatDate(const QDate& d); // "dd.mm.yyyy"
QDate parseDate(const QString& text);

// Sum of all bytes, each 0 … 255.
double byteSum(const QByteArray& payload);
// Arithmetic sum of the 253 doubles of a day record payload.
double doubleSum(const QByteArray& payload);
// The checksum test of both sides (tolerance 0.0001). A NaN or infinite checksum never matches.
bool checksumMatches(double computed, double announced);
// The checksum a reply of this command carries for this payload.
double replyChecksum(const QString& command, const QByteArray& payload);

// A complete frame: header fields, the announced size set from the payload, checksum as given.
QByteArray buildFrame(WireHeader header, const QByteArray& payload);
// A request: checksum = byte sum.
QByteArray buildRequest(const QString& command, const QString& plant, const QDate& date,
                        const QByteArray& payload = {}, const QString& name = {});
// A reply: checksum chosen by replyChecksum.
QByteArray buildReply(const QString& command, const QString& plant, bool ok,
                      const QByteArray& payload = {}, const QString& name = {});

struct Frame {
    WireHeader header;
    QByteArray payload;
};

// Cuts a byte stream into frames. Fed with chunks as they arrive; a header split across chunks
// is reassembled. A chunk that starts a header but fails the magic test, and a header announcing
// more than maxPayload bytes, are dropped with an error event. Bytes after a frame are kept when
// they begin like a new header (also when only its first bytes have arrived), so valid frames come
// out one for one however the stream is cut, while stray bytes cannot poison the next header.
class FrameDecoder {
public:
    struct Event {
        enum Kind { FrameReady, BadHeader, Oversize } kind;
        Frame frame;         // FrameReady
        qsizetype bytes = 0; // BadHeader: bytes dropped; Oversize: announced size
    };

    explicit FrameDecoder(qsizetype maxPayload = kMaxReplyPayload) : m_max(maxPayload) {}
    std::vector<Event> feed(const QByteArray& chunk);
    void reset() { m_buf.clear(); m_haveHeader = false; }
    bool idle() const { return m_buf.isEmpty() && !m_haveHeader; }
    qsizetype buffered() const { return m_buf.size(); }

private:
    static bool startsLikeHeader(const QByteArray& b);
    qsizetype m_max;
    QByteArray m_buf;
    bool m_haveHeader = false;
    WireHeader m_header;
    qsizetype m_expected = 0;
};

// The 21-byte payload of the "DI" reply.
struct DataInfo {
    double firstDay = 0; // day numbers since 30.12.1899
    double lastDay = 0;
    quint8 reserved = 0;
    qint32 count = 0;

    QByteArray encode() const;
    static DataInfo decode(const QByteArray& payload);
    static double toDayNumber(const QDate& d);
    static QDate fromDayNumber(double n);
};

} // namespace wire
