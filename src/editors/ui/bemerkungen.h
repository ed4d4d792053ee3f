#pragma once
// "Bemerkungen": the rich-text editor of the remarks of a month and of the yearly overview.
#include "editors/bemerkungen.h"

#include <QDate>
#include <QDialog>
#include <functional>

class Arbeitsstand;
class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QSpinBox;
class QStatusBar;
class QTextEdit;
class TLineal;
class QTextCharFormat;

class TFo_Bemerkungen : public QDialog {
    Q_OBJECT
public:
    enum Modus { Monat = 1, Jahr = 2 };

    TFo_Bemerkungen(Arbeitsstand& stand, QWidget* parent = nullptr);

    // Set by the caller before the window is shown.
    void vorbereiten(Modus modus, bool editierbar, const QDate& arbeitsdatum);
    Modus modus() const { return m_modus; }
    bool editierbar() const { return m_editierbar; }
    QString aktuelleDatei() const { return m_datei; }

    // Loads a file of the working directory or a full path (remarks file, "Öffnen...", a drop).
    void laden(const QString& datei);

    void FileNewCmd();
    void FileOpenCmd();
    void FileSaveCmd();
    bool FileSaveAsCmd();
    void FilePrintCmd();
    // The save-changes question: false when the operator cancelled (or a save failed).
    bool aenderungenSichern();

    // File dialogs; tests replace them. Each returns the chosen path or an empty text.
    std::function<QString()> oeffnenDialog;
    std::function<QString(const QString& vorschlag)> speichernDialog;

    TLineal* Ruler = nullptr;
    QTextEdit* Editor = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* panelPosition = nullptr;
    QLabel* panelGeaendert = nullptr;
    QFontComboBox* FontName = nullptr;
    QSpinBox* FontSize = nullptr;
    QComboBox* Farbe = nullptr;
    QAction* BoldButton = nullptr;
    QAction* ItalicButton = nullptr;
    QAction* UnderlineButton = nullptr;
    QAction* LeftAlign = nullptr;
    QAction* CenterAlign = nullptr;
    QAction* RightAlign = nullptr;
    QAction* BulletsButton = nullptr;
    QAction* EditUndo = nullptr;
    QAction* EditCut = nullptr;
    QAction* EditCopy = nullptr;
    QAction* EditPaste = nullptr;

protected:
    bool event(QEvent* e) override;
    void reject() override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void bauen();
    bool bemerkungenSpeichern();
    bool dateiSchreiben(const QString& pfad, bool alsText);
    void werkzeugeAktualisieren();
    void statusAktualisieren();
    void formatAnwenden(const std::function<void(QTextCharFormat&)>& f);
    QString pfad(const QString& datei) const;

    Arbeitsstand& m_stand;
    Modus m_modus = Monat;
    bool m_editierbar = false;
    QDate m_datum;
    QString m_datei = QStringLiteral("Unbenannt");
    bool m_updating = false;
};

// The button "Bemerkung": fetches the remarks of the working month and opens them; in read mode
// a month without remarks gives a message instead.
void BitBtnBemerkClick(Arbeitsstand& stand, TFo_Bemerkungen& editor, bool editierbar);
// "Jahresübersicht der Bemerkungen": joins the twelve months of the working year and opens them.
void Jahr1Click(Arbeitsstand& stand, TFo_Bemerkungen& editor);
