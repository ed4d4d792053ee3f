#pragma once
// JPARM32.VMR: the columns of a plant's annual report, 53-byte records in column order, and the
// check that runs with every catalogue load.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class ParameterCatalogue;

struct AnnualColumnDef {
    static constexpr int kSize = 53;
    static constexpr int kCapHeading = 10, kCapUnit = 8, kCapKind = 8;

    QString heading1, heading2, heading3; // column heading lines 1 … 3
    QString unit;                          // line 4, printed after one blank line
    quint16 index = 0;                     // parameter index 1 … 253
    QString kind;                          // "Ueb", "Sum", "Mit", "Max", "Min", "Anz"

    QByteArray encode() const;
    static AnnualColumnDef decode(const QByteArray& data, qsizetype offset);
};

struct AnnualColumns {
    static constexpr int kMaxColumns = 200;
    std::vector<AnnualColumnDef> columns;
    QStringList messages; // for the operator, in order
    bool failed = false;  // the list could not be read; columns is empty
};

// Reads the column list. Messages: "Kann die Datei  JPARM32.VMR  nicht finden !" (missing),
// "Veraltetes Format von  JPARM32.VMR  !" (size not a multiple of 53), "Kann Datei  JPARM32.VMR
// nicht öffnen !" / "… nicht lesen !"; more than 200 records keep the first 200 with
// "Fehler : JPARM32.VMR enthält mehr als 200 Parameter !".
AnnualColumns readAnnualColumns(const QString& path);
AnnualColumns readAnnualColumnsData(const QByteArray& data);

// CheckJPARM: the column list read as above, then for every column whose parameter the catalogue
// does not hold (the annual-report slots 181 … 189 excepted) the warning "WERT {index} soll im
// Jahresbericht ausgegeben werden,…" when warnings are on. Returns the messages in order.
QStringList CheckJPARM(const QString& path, const ParameterCatalogue& catalogue, bool warnungen);
