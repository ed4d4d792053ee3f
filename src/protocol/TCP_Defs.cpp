#include "protocol/TCP_Defs.h"
#include "model/binio.h"
#include "model/cp1252.h"
#include "model/dayrecord.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
const QDate kDayZero(1899, 12, 30);
void writeHeader(QByteArray& out, const WireHeader& h);
} // namespace

QByteArray WireHeader::encode() const
{
    QByteArray out;
    out.reserve(kSize);
    writeHeader(out, *this);
    return out;
}

namespace {
void putText(QByteArray& out, const QString& text, int capacity)
{
    const QByteArray bytes = cp1252::encode(text);
    const qsizetype len = std::min<qsizetype>(bytes.size(), capacity);
    out.append(static_cast<char>(len));
    out.append(bytes.constData(), len);
    out.append(capacity - len, '\0');
}

// The same bytes as ByteWriter writes, appended to a buffer that already has room for the
// payload as well.
void writeHeader(QByteArray& out, const WireHeader& h)
{
    putText(out, h.start, WireHeader::kCapStart);
    putText(out, h.plant, WireHeader::kCapPlant);
    putText(out, h.date, WireHeader::kCapDate);
    putText(out, h.command, WireHeader::kCapCommand);
    putText(out, h.status, WireHeader::kCapStatus);
    putText(out, h.size, WireHeader::kCapSize);
    putText(out, h.name, WireHeader::kCapName);
    const auto bits = std::bit_cast<quint64>(h.checksum);
    for (int i = 0; i < 8; ++i)
        out.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
    putText(out, h.end, WireHeader::kCapEnd);
}
} // namespace

WireHeader WireHeader::decode(const QByteArray& bytes)
{
    ByteReader r(bytes);
    WireHeader h;
    h.start = r.shortString(kCapStart);
    h.plant = r.shortString(kCapPlant);
    h.date = r.shortString(kCapDate);
    h.command = r.shortString(kCapCommand);
    h.status = r.shortString(kCapStatus);
    h.size = r.shortString(kCapSize);
    h.name = r.shortString(kCapName);
    h.checksum = r.f64();
    h.end = r.shortString(kCapEnd);
    static const struct {
        int offset, capacity;
        const char* name;
    } texts[] = {{kOffStart, kCapStart, "Start"},       {kOffPlant, kCapPlant, "Plant"}, {kOffDate, kCapDate, "Date"},
                 {kOffCommand, kCapCommand, "Command"}, {kOffStatus, kCapStatus, "Status"},
                 {kOffSize, kCapSize, "Size"},          {kOffName, kCapName, "Name"},    {kOffEnd, kCapEnd, "End"}};
    for (const auto& t : texts)
        if (t.offset < bytes.size() && static_cast<unsigned char>(bytes[t.offset]) > t.capacity) {
            h.overlongField = QLatin1String(t.name);
            break;
        }
    return h;
}

bool WireHeader::hasMagic(const QByteArray& bytes)
{
    if (bytes.size() < kSize)
        return false;
    return bytes.mid(kOffStart, 5) == QByteArray("\x04$US$", 5) && bytes.mid(kOffEnd, 5) == QByteArray("\x04$VM$", 5);
}

qint64 WireHeader::sizeValue() const
{
    bool ok = false;
    const qint64 n = size.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

void WireHeader::setSize(qint64 n) { size = QString::number(n).rightJustified(8, QLatin1Char('0')); }

namespace wire {

QString formatDate(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

QDate parseDate(const QString& text)
{
    // Every request carries a date: the usual form is read directly, which is many times faster
    // than the format parser; anything else still goes through it.
    if (text.size() == 10 && text[2] == QLatin1Char('.') && text[5] == QLatin1Char('.')) {
        auto digits = [&](int from, int n) {
            int v = 0;
            for (int i = from; i < from + n; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                v = v * 10 + (c - u'0');
            }
            return v;
        };
        const int d = digits(0, 2), m = digits(3, 2), y = digits(6, 4);
        if (d >= 0 && m >= 0 && y >= 0)
            return QDate(y, m, d); // invalid (31.02., month 13, year 0) stays invalid
    }
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
}

double byteSum(const QByteArray& payload)
{
    double s = 0;
    for (char c : payload)
        s += static_cast<unsigned char>(c);
    return s;
}

double doubleSum(const QByteArray& payload)
{
    // Every day reply is summed: read the little-endian doubles eight bytes at a time.
    const auto* p = reinterpret_cast<const unsigned char*>(payload.constData());
    double s = 0;
    for (qsizetype i = 0; i + 8 <= payload.size(); i += 8) {
        quint64 bits = 0;
        for (int k = 7; k >= 0; --k)
            bits = (bits << 8) | p[i + k];
        s += std::bit_cast<double>(bits);
    }
    return s;
}

bool checksumMatches(double computed, double announced)
{
    // Written as a test for acceptance: every comparison with NaN is false, so a test for
    // rejection ("difference > tolerance") would let a NaN checksum through.
    return std::isfinite(announced) && std::fabs(computed - announced) <= 0.0001;
}

double replyChecksum(const QString& command, const QByteArray& payload)
{
    if (command == QLatin1String("DR") || command == QLatin1String("HR"))
        return doubleSum(payload);
    return byteSum(payload);
}

QByteArray buildFrame(WireHeader header, const QByteArray& payload)
{
    header.setSize(payload.size());
    // Header and payload in one allocation of the final size: this is every reply's path.
    QByteArray out;
    out.reserve(WireHeader::kSize + payload.size());
    writeHeader(out, header);
    out.append(payload);
    return out;
}

QByteArray buildRequest(const QString& command, const QString& plant, const QDate& date, const QByteArray& payload,
                        const QString& name)
{
    WireHeader h;
    h.plant = plant.left(WireHeader::kCapPlant);
    h.date = formatDate(date);
    h.command = command;
    h.name = name.left(WireHeader::kCapName);
    h.checksum = byteSum(payload);
    return buildFrame(h, payload);
}

QByteArray buildReply(const QString& command, const QString& plant, bool ok, const QByteArray& payload,
                      const QString& name)
{
    WireHeader h;
    h.plant = plant.left(WireHeader::kCapPlant);
    // The date text changes once a day; formatting it for every reply showed in profiles.
    static thread_local QDate formattedDay;
    static thread_local QString formatted;
    const QDate today = QDate::currentDate();
    if (today != formattedDay) {
        formattedDay = today;
        formatted = formatDate(today);
    }
    h.date = formatted;
    h.command = command;
    h.status = ok ? QStringLiteral("OK") : QStringLiteral("NO");
    h.name = name.left(WireHeader::kCapName);
    h.checksum = ok ? replyChecksum(command, payload) : byteSum(payload);
    return buildFrame(h, payload);
}

namespace {
const QByteArray kStartMagic("\x04$US$", 5);
}

bool FrameDecoder::startsLikeHeader(const QByteArray& b)
{
    const qsizetype n = std::min<qsizetype>(b.size(), kStartMagic.size());
    return b.left(n) == kStartMagic.left(n);
}

std::vector<FrameDecoder::Event> FrameDecoder::feed(const QByteArray& chunk)
{
    std::vector<Event> events;
    // A held piece shorter than the start magic is only a guess at a header. When the new bytes do
    // not continue it but begin a header of their own, the piece was a stale tail: resynchronise on
    // the new bytes instead of prepending it to them.
    if (!m_haveHeader && !m_buf.isEmpty() && m_buf.size() < kStartMagic.size() && startsLikeHeader(chunk)
        && !startsLikeHeader(m_buf + chunk))
        m_buf.clear();
    if (!m_haveHeader && m_buf.isEmpty() && !startsLikeHeader(chunk)) {
        // Not the beginning of a frame: drop the whole chunk.
        if (!chunk.isEmpty())
            events.push_back({Event::BadHeader, {}, chunk.size()});
        return events;
    }
    m_buf += chunk;
    for (;;) {
        if (!m_haveHeader) {
            if (m_buf.isEmpty())
                break;
            if (!startsLikeHeader(m_buf)) {
                events.push_back({Event::BadHeader, {}, m_buf.size()});
                m_buf.clear();
                break;
            }
            if (m_buf.size() < WireHeader::kSize)
                break;
            if (!WireHeader::hasMagic(m_buf)) {
                events.push_back({Event::BadHeader, {}, m_buf.size()});
                m_buf.clear();
                break;
            }
            m_header = WireHeader::decode(m_buf);
            m_expected = m_header.sizeValue();
            if (m_expected < 0 || m_expected > m_max) {
                events.push_back({Event::Oversize, {}, m_expected});
                m_buf.clear();
                break;
            }
            m_buf.remove(0, WireHeader::kSize);
            m_haveHeader = true;
        }
        if (m_buf.size() < m_expected)
            break;
        Event ev{Event::FrameReady, {m_header, m_buf.left(m_expected)}, 0};
        m_buf.remove(0, m_expected);
        m_haveHeader = false;
        events.push_back(std::move(ev));
        // Bytes after the announced size are the beginning of the next frame when they begin like
        // a header, however few of them arrived: a request written right behind another may be cut
        // anywhere, even inside its start magic. Anything else belongs to no frame.
        if (!startsLikeHeader(m_buf))
            m_buf.clear();
    }
    return events;
}

QByteArray DataInfo::encode() const
{
    ByteWriter w(kDataInfoSize);
    w.f64(firstDay);
    w.f64(lastDay);
    w.u8(reserved);
    w.i32(count);
    return w.take();
}

DataInfo DataInfo::decode(const QByteArray& payload)
{
    ByteReader r(payload);
    DataInfo d;
    d.firstDay = r.f64();
    d.lastDay = r.f64();
    d.reserved = r.u8();
    d.count = r.i32();
    return d;
}

double DataInfo::toDayNumber(const QDate& d) { return static_cast<double>(kDayZero.daysTo(d)); }

QDate DataInfo::fromDayNumber(double n)
{
    if (!std::isfinite(n) || std::fabs(n) > 3e6)
        return QDate();
    return kDayZero.addDays(static_cast<qint64>(std::floor(n)));
}

} // namespace wire
