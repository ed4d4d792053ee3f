#pragma once
// Packed little-endian records: every fixed-size record of the system is read and written
// field by field through these two classes, never by copying C++ structs.
#include <QByteArray>
#include <QString>
#include <cstdint>

class ByteWriter {
public:
    explicit ByteWriter(qsizetype reserve = 0) { m_buf.reserve(reserve); }
    void u8(uint8_t v) { m_buf.append(static_cast<char>(v)); }
    void i16(int16_t v) { putLE(static_cast<uint64_t>(static_cast<uint16_t>(v)), 2); }
    void u16(uint16_t v) { putLE(v, 2); }
    void i32(int32_t v) { putLE(static_cast<uint64_t>(static_cast<uint32_t>(v)), 4); }
    void u32(uint32_t v) { putLE(v, 4); }
    void f64(double v);
    void f32(float v);
    // Length byte, then the Windows-1252 characters, then zero padding up to capacity.
    // Longer text is cut to capacity (at most 255).
    void shortString(const QString& text, int capacity);
    void shortStringRaw(const QByteArray& bytes, int capacity);
    void bytes(const QByteArray& b) { m_buf.append(b); }
    void zeros(qsizetype n) { m_buf.append(QByteArray(n, '\0')); }
    qsizetype size() const { return m_buf.size(); }
    const QByteArray& data() const { return m_buf; }
    QByteArray take() { return std::move(m_buf); }

private:
    void putLE(uint64_t v, int n);
    QByteArray m_buf;
};

class ByteReader {
public:
    explicit ByteReader(const QByteArray& data, qsizetype offset = 0) : m_data(data), m_pos(offset) {}
    // Reading past the end yields zeros and sets the failure flag, so a short record is detected
    // once, after all fields, instead of at every field.
    uint8_t u8();
    int16_t i16() { return static_cast<int16_t>(getLE(2)); }
    uint16_t u16() { return static_cast<uint16_t>(getLE(2)); }
    int32_t i32() { return static_cast<int32_t>(static_cast<uint32_t>(getLE(4))); }
    uint32_t u32() { return static_cast<uint32_t>(getLE(4)); }
    double f64();
    float f32();
    // Reads a field of 1 + capacity bytes; only the length byte and that many characters count.
    // A length byte above capacity is clamped to capacity.
    QString shortString(int capacity);
    QByteArray shortStringRaw(int capacity);
    QByteArray bytes(qsizetype n);
    void skip(qsizetype n) { m_pos += n; if (m_pos > m_data.size()) m_failed = true; }
    void seek(qsizetype pos) { m_pos = pos; }
    qsizetype pos() const { return m_pos; }
    qsizetype remaining() const { return m_pos < m_data.size() ? m_data.size() - m_pos : 0; }
    bool failed() const { return m_failed; }

private:
    uint64_t getLE(int n);
    const QByteArray& m_data;
    qsizetype m_pos;
    bool m_failed = false;
};
