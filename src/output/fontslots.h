#pragma once
// Numbered fonts of a report: 100 slots in size groups of ten, the style fixed by the position
// inside the group. A slot keeps the face, height (0.1 mm) and style flags; the device font is
// made from them when a string is drawn, so one table serves preview and printer alike.
#include <QString>
#include <array>
#include <optional>

// Style flag bits shared by every text primitive.
namespace FontStyle {
constexpr int Italic = 1;
constexpr int Underline = 2;
constexpr int Thin = 4;
constexpr int Bold = 8;
}

struct SlotFont {
    QString face;
    int height = 0;     // logical units (0.1 mm); positive = cell height, negative = character height
    int styleFlags = 0;
};

class FontSlotTable {
public:
    // The owner decides which log line a font that cannot be made produces.
    enum class Kind { ProgramWide, Jahresbericht, Einzelgrafik, Multigrafik };

    static constexpr int kSlots = 100;
    static constexpr int kAttempts = 11;
    // Style flags of the positions 1..8 inside a size group.
    static constexpr std::array<int, 8> kGroupStyles = {0, 4, 6, 8, 10, 1, 9, 3};

    explicit FontSlotTable(Kind kind = Kind::ProgramWide, const QString& face = QStringLiteral("Arial"));

    Kind kind() const { return m_kind; }
    const QString& face() const { return m_face; }
    void setFace(const QString& face) { m_face = face; }

    // Fills an empty slot 1..100; false (and nothing changed) for a slot outside that range,
    // an occupied slot or a font that could not be made.
    bool CreateMyScreenFont(int slot, int styleFlags, int height);
    // Drops the slot's font; true unless the slot number is outside 1..100.
    bool DeleteMyScreenFont(int slot);
    void clear();

    bool has(int slot) const;
    std::optional<SlotFont> font(int slot) const;
    int height(int slot) const;   // 0 for an empty slot

    // Program-wide table: 10 groups, height of group g = ((g + 70) div 15) x point size.
    void buildProgramWide(const QString& face, int pointSize);
    // Report window table (annual report: 8 positions, single-value graphic: 7):
    // height of group g = (g + 5) x canvas font size.
    void buildReportTable(const QString& face, int canvasFontSize, int groups, int positions);
    // Multi graphic: slots 1..6, pairs normal / bold italic at size x 80 / 11, / 10, / 9.
    void buildMultiGraphic(const QString& face, int size);

private:
    bool makeFont(int slot, int styleFlags, int height, SlotFont& out) const;
    void logFailure(int slot, int styleFlags, int height) const;

    Kind m_kind;
    QString m_face;
    std::array<std::optional<SlotFont>, kSlots> m_slots;
};
