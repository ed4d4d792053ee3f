#pragma once
// What the two role dialogs ("Indizes der Messungen", "Indizes für Fracht, Zulauf & Wirkgrad")
// show and store, without the widgets: the fields in their order with captions and proposed
// numbers, the list of numbers the catalogue lacks, and the checks when storing.
#include "model/roleindices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ParameterCatalogue;

enum class RoleGroup { MesZul, MesZulBio, MesAbl, FraZul, FraZulBio, FraAbl, Zulauf, Abbau, Auslast };

int& roleRef(RoleIndices& r, RoleGroup g, int k); // k 1-based

struct RoleField {
    RoleGroup group;
    int k;            // element 1 … n
    QString column;   // caption of the column in the missing list, e.g. "Mess. Zulauf "
    QString label;    // row caption, e.g. "BSB"
    QString proposal; // shown when the plant has no value for it
};

class RoleDialogModel {
public:
    // Type 1: the 36 measurement fields; type 2: loads, inflow, removal and utilisation.
    static RoleDialogModel forType(int type);

    int type() const { return m_type; }
    const QList<RoleField>& fields() const { return m_fields; }
    QStringList texts;  // current field texts, same order as fields()

    // Each field shows the role's value when it is ≥ 0 and otherwise keeps its proposed text.
    void fillFrom(const RoleIndices& r);
    // "{column}{label} : {index}" for every field whose number is ≥ 1 but not in the catalogue.
    QStringList missingLines(const ParameterCatalogue& catalogue) const;
    // Storing: with `setMissingToZero` the fields of the missing list become 0; a field holding
    // 181 … 189 refuses ("Indizes 181..189 sind reserviert !"); then the roles take the fields
    // (a text that is not a number gives −1). Returns the refusal message, nullopt when stored.
    std::optional<QString> store(RoleIndices& r, const ParameterCatalogue& catalogue, bool setMissingToZero);

private:
    int m_type = 1;
    QList<RoleField> m_fields;
};
