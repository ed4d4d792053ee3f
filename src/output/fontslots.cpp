/*
 * Keeps up to 100 numbered font descriptions and fills them by size groups. CreateMyScreenFont
 * fills only an empty slot in range. It asks makeFont up to kAttempts times and hands a final
 * failure to logFailure, whose log line depends on the table's kind. Each build function clears
 * the table, sets the face and then creates the slots of each group.
 */
#include "output/fontslots.h"

#include "model/meldungen.h"

#include <cmath>

FontSlotTable::FontSlotTable(Kind kind, const QString& face)
    : m_kind(kind), m_face(face)
{
}

bool FontSlotTable::makeFont(int slot, int styleFlags, int height, SlotFont& out) const
{
    // A font needs a face to be looked up by and a height a device can size it with.
    if (m_face.trimmed().isEmpty() || height == 0 || std::abs(height) > 32767)
        return false;
    out.face = m_face;
    out.height = height;
    // Only the four known style bits survive: flags 19 keep Italic and Underline, giving 3.
    out.styleFlags = styleFlags & (FontStyle::Italic | FontStyle::Underline | FontStyle::Thin | FontStyle::Bold);
    return true;
}

void FontSlotTable::logFailure(int slot, int styleFlags, int height) const
{
    switch (m_kind) {
    case Kind::ProgramWide:
    case Kind::Einzelgrafik:
        MeldungInfo(QStringLiteral("Font(%1) wurde nicht erzeugt ! Size %2").arg(slot).arg(height));
        break;
    case Kind::Jahresbericht: {
        // Bold wins over Thin when both are set.
        const int weight = (styleFlags & FontStyle::Bold) ? 700 : (styleFlags & FontStyle::Thin) ? 100 : 400;
        MeldungInfo(QStringLiteral("Jahresprotokoll : Font(%1) wurde nicht erzeugt ! Size %2/%3/%4/%5")
                        .arg(slot).arg(height).arg(weight)
                        .arg(styleFlags & FontStyle::Italic ? 1 : 0)
                        .arg(styleFlags & FontStyle::Underline ? 1 : 0));
        break;
    }
    case Kind::Multigrafik:
        MeldungInfo(QStringLiteral("Font(%1) wurde nicht erzeugt !").arg(slot));
        break;
    }
}

bool FontSlotTable::CreateMyScreenFont(int slot, int styleFlags, int height)
{
    if (slot < 1 || slot > kSlots || m_slots[slot - 1])
        return false;
    SlotFont f;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (makeFont(slot, styleFlags, height, f)) {
            m_slots[slot - 1] = f;
            return true;
        }
        // Only the program-wide table logs each failed attempt.
        if (m_kind == Kind::ProgramWide)
            MeldungInfo(QStringLiteral("Except %1").arg(slot));
    }
    logFailure(slot, styleFlags, height);
    return false;
}

bool FontSlotTable::DeleteMyScreenFont(int slot)
{
    if (slot < 1 || slot > kSlots)
        return false;
    // Also true for a slot that was already empty.
    m_slots[slot - 1].reset();
    return true;
}

void FontSlotTable::clear()
{
    for (auto& s : m_slots)
        s.reset();
}

bool FontSlotTable::has(int slot) const
{
    return slot >= 1 && slot <= kSlots && m_slots[slot - 1].has_value();
}

std::optional<SlotFont> FontSlotTable::font(int slot) const
{
    if (!has(slot))
        return std::nullopt;
    return m_slots[slot - 1];
}

int FontSlotTable::height(int slot) const
{
    return has(slot) ? m_slots[slot - 1]->height : 0;
}

void FontSlotTable::buildProgramWide(const QString& face, int pointSize)
{
    // Clearing first matters, because CreateMyScreenFont skips occupied slots.
    clear();
    m_face = face;
    for (int g = 1; g <= 10; ++g) {
        // Integer division gives 4 for groups 1 to 4 and 5 for groups 5 to 10, so point size 10
        // yields heights 40 and 50.
        const int height = ((g + 70) / 15) * pointSize;
        // Positions 1 to 7 fill slots 11 to 17 for group 2, for example; positions 8 to 10 stay
        // empty.
        for (int pos = 1; pos <= 7; ++pos)
            CreateMyScreenFont((g - 1) * 10 + pos, kGroupStyles[pos - 1], height);
    }
}

void FontSlotTable::buildReportTable(const QString& face, int canvasFontSize, int groups, int positions)
{
    clear();
    m_face = face;
    // Positions are capped at 8, the number of entries in kGroupStyles, and groups at 10.
    positions = std::min(std::max(positions, 1), 8);
    groups = std::min(std::max(groups, 0), 10);
    for (int g = 1; g <= groups; ++g) {
        // At canvas size 10, group 1 gets 60 and group 10 gets 150.
        const int height = (g + 5) * canvasFontSize;
        for (int pos = 1; pos <= positions; ++pos)
            CreateMyScreenFont((g - 1) * 10 + pos, kGroupStyles[pos - 1], height);
    }
}

void FontSlotTable::buildMultiGraphic(const QString& face, int size)
{
    clear();
    m_face = face;
    const int divisors[3] = {11, 10, 9};
    for (int i = 0; i < 3; ++i) {
        // Size 12 gives 87, 96 and 107 after rounding, for slots 1/2, 3/4 and 5/6.
        const int height = static_cast<int>(std::lround(size * 80.0 / divisors[i]));
        CreateMyScreenFont(2 * i + 1, 0, height);
        CreateMyScreenFont(2 * i + 2, FontStyle::Bold | FontStyle::Italic, height);
    }
}
