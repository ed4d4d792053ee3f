#pragma once
// The ruler of the remarks editor: three markers for the first-line, left and right indent of
// the current paragraph. Indents are in points the way the old rich-text control counted them:
// `erste` is where the first line starts, `links` how far the following lines stand from it,
// `rechts` the distance from the right edge. Markers sit at 4/3 pixel per point; letting a marker
// go converts back at 3/4, truncating.
namespace lineal {

struct Einzuege {
    int erste = 0;
    int links = 0;
    int rechts = 0;
    bool operator==(const Einzuege&) const = default;
};

struct Marken {
    int erste = 0;
    int links = 0;
    int rechts = 0;
};

Marken marken(const Einzuege& e, int breite);
Einzuege einzuege(const Marken& m, int breite);

// The text control's paragraph (left margin and first-line indent relative to it, in points).
Einzuege ausAbsatz(double linkerRand, double ersteZeile, double rechterRand);
void inAbsatz(const Einzuege& e, double& linkerRand, double& ersteZeile, double& rechterRand);

} // namespace lineal
