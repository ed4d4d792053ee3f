/*
 * The remarks editor is a rich text window around a QTextEdit, with a menu, two tool bars, a ruler
 * and a status bar. vorbereiten picks the month or year remarks file and loads it through laden,
 * which reads RTF with rtf::lesen and rtf::inTextDokument. Saving goes back through
 * rtf::ausTextDokument and rtf::schreiben, either to a local file or, for month remarks, to the
 * server through bemerkungen::senden. The document's modified flag is the one record of unsaved
 * changes, and aenderungenSichern consults it before New, Open, a drop and closing. m_updating is
 * set while werkzeugeAktualisieren copies the cursor's format into the controls, so their signals
 * do not write formats back. BitBtnBemerkClick and Jahr1Click are the entry points that open the
 * dialog modally.
 */
#include "editors/ui/bemerkungen.h"
#include "editors/ui/lineal.h"
#include "editors/rtftext.h"
#include "session/arbeitsstand.h"
#include "model/cp1252.h"
#include "model/helpers.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/workdir.h"
#include "output/ui/reportwindow.h"
#include "serverlink/serverlink.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kLeseHinweis = QStringLiteral("Zur EINGABE von Bemerkungen müssen Sie in den \"Ändern\"-Modus wechseln !");

struct FarbEintrag {
    const char* name;
    QColor farbe;
};
// The colour box shows these names, with the colour as item data. werkzeugeAktualisieren looks up
// the cursor's colour with findData; a colour not in this list shows the first entry.
const FarbEintrag kFarben[] = {{"Schwarz", Qt::black},  {"Blau", Qt::blue},          {"Rot", Qt::red},
                               {"Grün", Qt::darkGreen}, {"Marineblau", Qt::darkBlue}, {"Braun", Qt::darkRed},
                               {"Violett", Qt::darkMagenta}, {"Grau", Qt::gray}};

} // namespace

TFo_Bemerkungen::TFo_Bemerkungen(Arbeitsstand& stand, QWidget* parent) : QDialog(parent), m_stand(stand)
{
    setObjectName(QStringLiteral("TFo_Bemerkungen"));
    setWindowTitle(QStringLiteral("Bemerkungen"));
    setAcceptDrops(true);
    bauen();
    // Both file dialogs start in the working directory, which is read once here.
    const QString dir = WorkDir::path();
    // The dialogs are kept as replaceable function members. An empty path means cancelled, and
    // callers treat an unset function the same way.
    oeffnenDialog = [this, dir] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Öffnen"), dir,
                                            QStringLiteral("Formatierter Text (*.RTF *.rtf);;Einfacher Text (*.TXT *.txt);;"
                                                           "TAROLOG-Dateien (*.VMR *.vmr);;Protokoll-Dateien (*.LOG *.log)"));
    };
    speichernDialog = [this, dir](const QString& vorschlag) {
        QFileDialog dlg(this, QStringLiteral("Speichern als"), dir + QLatin1Char('/') + vorschlag);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilters({QStringLiteral("Rich Text Files (*.RTF *.rtf)"), QStringLiteral("Text Files (*.TXT *.txt)")});
        dlg.setDefaultSuffix(QStringLiteral("RTF"));
        // The overwrite question is asked by the editor itself.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        // Returns the first selected path, or an empty string when the dialog was cancelled.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
    };
}

void TFo_Bemerkungen::bauen()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* menu = new QMenuBar(this);
    lay->setMenuBar(menu);
    QMenu* datei = menu->addMenu(QStringLiteral("&Datei"));
    QMenu* bearbeiten = menu->addMenu(QStringLiteral("&Bearbeiten"));
    QMenu* format = menu->addMenu(QStringLiteral("&Format"));
    auto* tb = new QToolBar(this);
    lay->addWidget(tb);
    Ruler = new TLineal(this);
    lay->addWidget(Ruler);
    Editor = new QTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setAcceptRichText(true);
    Editor->setAcceptDrops(false);
    lay->addWidget(Editor, 1);
    StatusBar = new QStatusBar(this);
    panelPosition = new QLabel(this);
    panelPosition->setMinimumWidth(120);
    panelGeaendert = new QLabel(this);
    panelGeaendert->setMinimumWidth(60);
    StatusBar->addWidget(panelPosition);
    StatusBar->addWidget(panelGeaendert);
    lay->addWidget(StatusBar);
    resize(760, 560);

    // Every command is also added to the dialog itself, so its shortcut works even when it is in
    // no menu. "Neu" is such a command, reachable only through its shortcut and the tool bar.
    auto cmd = [&](QMenu* m, const QString& text, const QString& hint, const QKeySequence& key, auto fn, bool imMenue = true) {
        auto* a = new QAction(text, this);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        if (imMenue)
            m->addAction(a);
        addAction(a);
        return a;
    };
    QAction* neu = cmd(datei, QStringLiteral("&Neu"), QStringLiteral("Neu"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { FileNewCmd(); }, false);
    QAction* oeffnen = cmd(datei, QStringLiteral("&Öffnen..."), QStringLiteral("Öffnen"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { FileOpenCmd(); });
    QAction* speichern = cmd(datei, QStringLiteral("&Speichern"), QStringLiteral("Speichern"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { FileSaveCmd(); });
    cmd(datei, QStringLiteral("Speichern &als..."), QString(), QKeySequence(), [this] { FileSaveAsCmd(); });
    QAction* drucken = cmd(datei, QStringLiteral("&Drucken"), QStringLiteral("Drucken"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { FilePrintCmd(); });
    datei->addSeparator();
    cmd(datei, QStringLiteral("Beenden"), QString(), QKeySequence(Qt::ALT | Qt::Key_X), [this] { close(); });
    EditUndo = cmd(bearbeiten, QStringLiteral("Bearbeitung rückgängig machen"), QStringLiteral("Rückgängig"),
                   QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Editor->undo(); });
    EditCut = cmd(bearbeiten, QStringLiteral("Ausschneiden"), QStringLiteral("Ausschneiden"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { Editor->cut(); });
    EditCopy = cmd(bearbeiten, QStringLiteral("Kopieren"), QStringLiteral("Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { Editor->copy(); });
    EditPaste = cmd(bearbeiten, QStringLiteral("Einfügen"), QStringLiteral("Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { Editor->paste(); });
    cmd(format, QStringLiteral("Schriftart..."), QString(), QKeySequence(), [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, Editor->currentCharFormat().font(), this);
        if (ok)
            formatAnwenden([&](QTextCharFormat& cf) { cf.setFont(f); });
    });
    for (QAction* a : {neu, oeffnen, speichern, drucken})
        tb->addAction(a);
    tb->addAction(EditUndo);
    // Formatting gets a row of its own: beside the file commands, italic, underline, alignment,
    // colour and indent were hidden behind the tool bar's overflow arrow.
    tb = new QToolBar(this);
    // Inserted at index 1, so this row sits between the first tool bar and the ruler.
    lay->insertWidget(1, tb);

    FontName = new QFontComboBox(this);
    FontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FontName->setMinimumContentsLength(16);
    FontName->setToolTip(QStringLiteral("Schriftart"));
    tb->addWidget(FontName);
    FontSize = new QSpinBox(this);
    FontSize->setRange(4, 96);
    FontSize->setToolTip(QStringLiteral("Schriftgrösse"));
    FontName->setStatusTip(FontName->toolTip());
    FontSize->setStatusTip(FontSize->toolTip());
    tb->addWidget(FontSize);
    // Fonts set by werkzeugeAktualisieren are filtered out by m_updating; only the operator's
    // choice reformats text.
    connect(FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (!m_updating)
            formatAnwenden([&](QTextCharFormat& cf) { cf.setFontFamilies({f.family()}); });
    });
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_updating)
            formatAnwenden([&](QTextCharFormat& cf) { cf.setFontPointSize(v); });
    });
    auto umschalter = [&](const QString& text, const QString& hint, auto fn) {
        auto* a = tb->addAction(text);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setCheckable(true);
        // toggled also fires for setChecked calls; m_updating keeps those from applying a format.
        connect(a, &QAction::toggled, this, [this, fn](bool on) {
            if (!m_updating)
                fn(on);
        });
        return a;
    };
    BoldButton = umschalter(QStringLiteral("F"), QStringLiteral("fett"), [this](bool on) {
        formatAnwenden([on](QTextCharFormat& cf) { cf.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    QFont fb = BoldButton->font();
    fb.setBold(true);
    BoldButton->setFont(fb);
    ItalicButton = umschalter(QStringLiteral("K"), QStringLiteral("kursiv"),
                              [this](bool on) { formatAnwenden([on](QTextCharFormat& cf) { cf.setFontItalic(on); }); });
    UnderlineButton = umschalter(QStringLiteral("U"), QStringLiteral("unterstrichen"),
                                 [this](bool on) { formatAnwenden([on](QTextCharFormat& cf) { cf.setFontUnderline(on); }); });
    tb->addSeparator();
    auto* gruppe = new QActionGroup(this);
    auto ausrichtung = [&](const QString& text, const QString& hint, Qt::Alignment al) {
        // Only the action that turns on sets the alignment. The group unchecks the others, and
        // their "off" toggles do nothing.
        QAction* a = umschalter(text, hint, [this, al](bool on) {
            if (on)
                Editor->setAlignment(al);
        });
        gruppe->addAction(a);
        return a;
    };
    // AlignAbsolute stops left and right from swapping in a right-to-left layout.
    LeftAlign = ausrichtung(QStringLiteral("|<"), QStringLiteral("linksbündig"), Qt::AlignLeft | Qt::AlignAbsolute);
    CenterAlign = ausrichtung(QStringLiteral("><"), QStringLiteral("zentriert"), Qt::AlignHCenter);
    RightAlign = ausrichtung(QStringLiteral(">|"), QStringLiteral("rechtsbündig"), Qt::AlignRight | Qt::AlignAbsolute);
    Farbe = new QComboBox(this);
    for (const FarbEintrag& f : kFarben)
        Farbe->addItem(QString::fromUtf8(f.name), f.farbe);
    tb->addWidget(Farbe);
    connect(Farbe, &QComboBox::activated, this, [this](int i) {
        if (!m_updating)
            formatAnwenden([c = Farbe->itemData(i).value<QColor>()](QTextCharFormat& cf) { cf.setForeground(c); });
    });
    // Turning this on puts the cursor's block into a disc list. Turning it off takes the block out
    // of its list and clears the indent level left in its block format.
    BulletsButton = umschalter(QStringLiteral("•"), QStringLiteral("Einrücken"), [this](bool on) {
        QTextCursor c = Editor->textCursor();
        if (on) {
            c.createList(QTextListFormat::ListDisc);
        } else if (QTextList* l = c.currentList()) {
            l->remove(c.block());
            QTextBlockFormat bf = c.blockFormat();
            bf.setIndent(0);
            c.setBlockFormat(bf);
        }
    });

    connect(Editor, &QTextEdit::cursorPositionChanged, this, [this] {
        werkzeugeAktualisieren();
        statusAktualisieren();
    });
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, [this] { werkzeugeAktualisieren(); });
    // A ruler change sets the left margin, first-line indent and right margin of the cursor's
    // block, converted by lineal::inAbsatz. It is ignored in read-only mode and while the ruler
    // itself is being set from the block.
    connect(Ruler, &TLineal::geaendert, this, [this](const lineal::Einzuege& e) {
        if (m_updating || Editor->isReadOnly())
            return;
        QTextCursor c = Editor->textCursor();
        QTextBlockFormat bf = c.blockFormat();
        double links = 0, erste = 0, rechts = 0;
        lineal::inAbsatz(e, links, erste, rechts);
        bf.setLeftMargin(links);
        bf.setTextIndent(erste);
        bf.setRightMargin(rechts);
        c.setBlockFormat(bf);
        Editor->setFocus();
    });
    connect(Editor->document(), &QTextDocument::modificationChanged, this, [this] { statusAktualisieren(); });
    // Undo, cut and copy follow the editor's availability signals. They start disabled because
    // those signals fire only on a change. Paste is checked again whenever the clipboard changes.
    connect(Editor, &QTextEdit::undoAvailable, EditUndo, &QAction::setEnabled);
    connect(Editor, &QTextEdit::copyAvailable, EditCut, &QAction::setEnabled);
    connect(Editor, &QTextEdit::copyAvailable, EditCopy, &QAction::setEnabled);
    EditUndo->setEnabled(false);
    EditCut->setEnabled(false);
    EditCopy->setEnabled(false);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { EditPaste->setEnabled(Editor->canPaste()); });
}

void TFo_Bemerkungen::formatAnwenden(const std::function<void(QTextCharFormat&)>& f)
{
    // Applies to the selection, or to what is typed next when nothing is selected.
    QTextCharFormat cf;
    f(cf);
    // Only the properties that f set are merged. Choosing bold, for example, keeps the font, size
    // and colour of the selection.
    Editor->mergeCurrentCharFormat(cf);
    Editor->setFocus();
}

void TFo_Bemerkungen::werkzeugeAktualisieren()
{
    // Every setter below may emit a signal; m_updating makes the handlers ignore them until the
    // end.
    m_updating = true;
    const QTextCharFormat cf = Editor->currentCharFormat();
    const QFont font = cf.font();
    FontName->setCurrentFont(font);
    // A font with no point size (pixel-sized or unset) shows 10 in the size box.
    FontSize->setValue(font.pointSize() > 0 ? font.pointSize() : 10);
    BoldButton->setChecked(font.bold());
    ItalicButton->setChecked(font.italic());
    UnderlineButton->setChecked(font.underline());
    const Qt::Alignment al = Editor->alignment();
    (al & Qt::AlignHCenter ? CenterAlign : al & Qt::AlignRight ? RightAlign : LeftAlign)->setChecked(true);
    BulletsButton->setChecked(Editor->textCursor().currentList() != nullptr);
    const QTextBlockFormat bf = Editor->textCursor().blockFormat();
    Ruler->setzeEinzuege(lineal::ausAbsatz(bf.leftMargin(), bf.textIndent(), bf.rightMargin()));
    // A char format without a foreground brush counts as black, the first colour in the list.
    const QColor c = cf.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : cf.foreground().color();
    const int i = Farbe->findData(c);
    Farbe->setCurrentIndex(i < 0 ? 0 : i);
    m_updating = false;
}

void TFo_Bemerkungen::statusAktualisieren()
{
    const QTextCursor c = Editor->textCursor();
    // Line and column count from 1: block 0 at position 0 shows "Zeile: 1 Spalte: 1".
    panelPosition->setText(QString::asprintf("Zeile: %3d   Spalte: %3d", c.blockNumber() + 1, c.positionInBlock() + 1));
    panelGeaendert->setText(Editor->document()->isModified() ? QStringLiteral("Geändert") : QString());
}

QString TFo_Bemerkungen::pfad(const QString& datei) const
{
    // Relative names resolve in the working directory. Absolute paths, such as those from the open
    // dialog or a drop, are used as given.
    return QFileInfo(datei).isAbsolute() ? datei : WorkDir::file(datei);
}

void TFo_Bemerkungen::vorbereiten(Modus modus, bool editierbar, const QDate& arbeitsdatum)
{
    m_modus = modus;
    m_datum = arbeitsdatum;
    // Year remarks are always editable, whatever the caller passes.
    m_editierbar = modus == Jahr ? true : editierbar;
    Editor->clear();
    QString datei;
    // In month mode the file name comes from the month, the year and the plant of the server link;
    // in year mode it comes from the year alone.
    if (modus == Monat) {
        setWindowTitle(QStringLiteral("Bemerkungen für %1 %2").arg(helpers::monthName(arbeitsdatum.month())).arg(arbeitsdatum.year()));
        datei = bemerkungen::monatsDatei(arbeitsdatum.month(), arbeitsdatum.year(), m_stand.link().plant());
    } else {
        setWindowTitle(QStringLiteral("Bemerkungen für %1").arg(arbeitsdatum.year()));
        datei = bemerkungen::jahresDatei(arbeitsdatum.year());
    }
    laden(datei);
    // The read-only hint becomes the tooltip and, below, the status tip, so it appears in the
    // status bar while the mouse rests on the text.
    Editor->setReadOnly(!m_editierbar);
    Editor->setToolTip(m_editierbar ? QString() : kLeseHinweis);
    Editor->setStatusTip(Editor->toolTip());
    statusAktualisieren();
}

void TFo_Bemerkungen::laden(const QString& datei)
{
    rtf::Dokument d;
    QFile f(pfad(datei));
    // A missing or unreadable file yields a single empty paragraph, which the emptiness check
    // below treats as empty.
    if (f.open(QIODevice::ReadOnly))
        d = rtf::lesen(f.readAll());
    else
        d.absaetze.append(rtf::Absatz{});
    if (!bemerkungen::istBemerkungsdatei(QFileInfo(datei).fileName()))
        setWindowTitle(QFileInfo(datei).fileName());
    m_datei = datei;
    // A document with at most one paragraph and no text counts as empty. It is replaced by the
    // heading for the month of m_datum, so a new remark starts with its title.
    const bool leer = d.absaetze.size() <= 1 && d.text().isEmpty();
    if (leer)
        d = bemerkungen::ueberschrift(bemerkungen::monatsTitel(m_datum));
    rtf::inTextDokument(d, *Editor->document());
    // The cursor goes to the end, so typing continues after the heading or the existing text. The
    // load itself is then marked as no change.
    Editor->moveCursor(QTextCursor::End);
    Editor->document()->setModified(false);
    Editor->setFocus();
    statusAktualisieren();
}

bool TFo_Bemerkungen::dateiSchreiben(const QString& p, bool alsText)
{
    // Plain text is written in Windows-1252 with CR LF line ends; everything else is written as
    // RTF from the current document.
    const QByteArray bytes = alsText ? cp1252::encode(Editor->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")))
                                     : rtf::schreiben(rtf::ausTextDokument(*Editor->document()));
    if (!bemerkungen::dateiSchreiben(p, bytes)) {
        m_stand.prompt().message(QStringLiteral("Die Datei %1 kann nicht geschrieben werden !").arg(p));
        return false;
    }
    return true;
}

bool TFo_Bemerkungen::bemerkungenSpeichern()
{
    // Year remarks are saved only as the local RTF file. Month remarks go to the server as RTF,
    // and the result of bemerkungen::senden is returned.
    if (m_modus == Jahr)
        return dateiSchreiben(WorkDir::file(bemerkungen::jahresDatei(m_datum.year())), false);
    return bemerkungen::senden(m_stand.link(), m_stand.prompt(), m_datum,
                               rtf::schreiben(rtf::ausTextDokument(*Editor->document())));
}

void TFo_Bemerkungen::FileNewCmd()
{
    if (!aenderungenSichern())
        return;
    // "Unbenannt" marks a text with no file; FileSaveCmd sends such a text to Save As.
    m_datei = QStringLiteral("Unbenannt");
    setWindowTitle(QStringLiteral("Neue Datei"));
    Editor->clear();
    Editor->document()->setModified(false);
}

void TFo_Bemerkungen::FileOpenCmd()
{
    if (!aenderungenSichern())
        return;
    const QString p = oeffnenDialog ? oeffnenDialog() : QString();
    if (p.isEmpty())
        return;
    laden(p);
}

void TFo_Bemerkungen::FileSaveCmd()
{
    if (m_datei == QLatin1String("Unbenannt")) {
        FileSaveAsCmd();
        return;
    }
    // The suffix is compared in upper case, so both .txt and .TXT save as plain text.
    const bool alsText = QFileInfo(m_datei).suffix().toUpper() == QLatin1String("TXT");
    bool ok = true;
    // Other files are written at their own path. A remarks file is saved through
    // bemerkungenSpeichern only in edit mode; otherwise a message is shown, ok stays true, and the
    // flag below is cleared as well.
    if (!bemerkungen::istBemerkungsdatei(QFileInfo(m_datei).fileName())) {
        ok = dateiSchreiben(pfad(m_datei), alsText);
    } else if (m_editierbar) {
        ok = bemerkungenSpeichern();
    } else {
        m_stand.prompt().message(QStringLiteral("Ändern nicht erlaubt !"));
    }
    // A text that did not reach its file or the server stays marked as changed.
    if (ok)
        Editor->document()->setModified(false);
}

bool TFo_Bemerkungen::FileSaveAsCmd()
{
    QString p = speichernDialog ? speichernDialog(QFileInfo(m_datei).fileName()) : QString();
    if (p.isEmpty())
        return false;
    // A name without a suffix gets .RTF, and so is saved as RTF.
    if (QFileInfo(p).suffix().isEmpty())
        p += QStringLiteral(".RTF");
    // Any answer other than 1 (yes) keeps the existing file and leaves m_datei and the title
    // unchanged.
    if (QFile::exists(p)
        && m_stand.prompt().questionYesNoCancel(QStringLiteral(" %1 überschreiben ?").arg(QFileInfo(p).fileName())) != 1)
        return false;
    const QString ext = QFileInfo(p).suffix().toUpper();
    // TXT and VMR are written as plain text; any other suffix is written as RTF.
    if (!dateiSchreiben(p, ext == QLatin1String("TXT") || ext == QLatin1String("VMR")))
        return false;
    // The text is now tied to the new path, so later saves go there.
    m_datei = p;
    setWindowTitle(p);
    Editor->document()->setModified(false);
    return true;
}

void TFo_Bemerkungen::FilePrintCmd()
{
    // The printer shared with the report windows is used, so printer settings carry over between
    // prints.
    QPrinter& printer = ReportWindowBase::printer();
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    printer.setDocName(m_datei);
    Editor->document()->print(&printer);
}

bool TFo_Bemerkungen::aenderungenSichern()
{
    const bool bemerkungsdatei = bemerkungen::istBemerkungsdatei(QFileInfo(m_datei).fileName());
    // There is nothing to ask when the text is unchanged, or when it is a remarks file opened
    // without edit rights, since those changes cannot be saved.
    if (!Editor->document()->isModified() || (bemerkungsdatei && !m_editierbar))
        return true;
    // Year remarks first get a warning before the question.
    if (m_modus == Jahr)
        m_stand.prompt().message(QStringLiteral("Achtung ! Ihre Änderungen werden nicht gespeichert.\r\nBitte drucken Sie die die "
                                                "Datei vorher aus, indem \r\nSie den folgenden Dialog eventuell abbrechen."));
    // A negative answer cancels and the caller stops; 0 discards the changes and lets the caller
    // go on; any other answer saves.
    const int a = m_stand.prompt().questionYesNoCancel(QStringLiteral("Änderungen speichern ?"));
    if (a < 0)
        return false;
    if (a == 0)
        return true;
    if (bemerkungsdatei)
        return bemerkungenSpeichern();
    // For other files the outcome is read from the modified flag, which FileSaveCmd clears only
    // after a successful write. A cancelled Save As leaves the flag set, and the caller stops.
    FileSaveCmd();
    return !Editor->document()->isModified();
}

bool TFo_Bemerkungen::event(QEvent* e)
{
    // The hint of the control under the mouse replaces the panels while it rests there.
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        if (tip.isEmpty())
            StatusBar->clearMessage();
        else
            StatusBar->showMessage(tip);
        // The event is consumed, so the default handling does not show the tip a second time.
        return true;
    }
    return QDialog::event(e);
}

void TFo_Bemerkungen::reject()
{
    if (!aenderungenSichern())
        return;
    // Cleared so that a text discarded with "No" is not asked about again.
    Editor->document()->setModified(false);
    QDialog::reject();
}

void TFo_Bemerkungen::dragEnterEvent(QDragEnterEvent* e)
{
    // Only drags that carry URLs are accepted. The drop then uses the first URL, and only if it is
    // a local file.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TFo_Bemerkungen::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    // Unsaved changes are offered for saving before the dropped file replaces the text; cancelling
    // leaves the drop unaccepted.
    if (!aenderungenSichern())
        return;
    laden(urls.first().toLocalFile());
    e->acceptProposedAction();
}

void BitBtnBemerkClick(Arbeitsstand& stand, TFo_Bemerkungen& editor, bool editierbar)
{
    try {
        const QDate datum = stand.workingDate();
        const bemerkungen::Abruf a = bemerkungen::holen(stand.link(), datum);
        if (a == bemerkungen::Abruf::Netzfehler) {
            stand.prompt().message(bemerkungen::kNetzfehlerLesen);
            return;
        }
        // The editor opens when the server holds remarks for the working date, or when editing is
        // allowed so they can be created. Otherwise a message says there are none.
        if (a == bemerkungen::Abruf::Da || editierbar) {
            // The one editor instance is shared; while it is visible it is not prepared again, so
            // its unsaved text stays intact.
            if (editor.isVisible()) {
                stand.prompt().message(QStringLiteral("Fenster ist schon im Hintergrund geöffnet !"));
                return;
            }
            editor.vorbereiten(TFo_Bemerkungen::Monat, editierbar, datum);
            editor.exec();
        } else {
            stand.prompt().message(bemerkungen::kKeineBemerkungen);
        }
    } catch (...) {
        // Any exception ends here with a message naming the handler, so none escapes the menu
        // action.
        MeldungInfo(QStringLiteral("Fehler ! BitBtnBemerkClick"));
    }
}

void Jahr1Click(Arbeitsstand& stand, TFo_Bemerkungen& editor)
{
    try {
        const QDate datum = stand.workingDate();
        // The year overview is fetched and written as RTF to the year file in the working
        // directory. vorbereiten then loads that file in year mode. A failed write stops before
        // the window opens.
        const rtf::Dokument d = bemerkungen::jahresuebersicht(stand.link(), stand.prompt(), datum.year());
        const QString datei = WorkDir::file(bemerkungen::jahresDatei(datum.year()));
        if (!bemerkungen::dateiSchreiben(datei, rtf::schreiben(d))) {
            stand.prompt().message(QStringLiteral("Die Datei %1 kann nicht geschrieben werden !").arg(datei));
            return;
        }
        if (editor.isVisible()) {
            stand.prompt().message(QStringLiteral("Fenster ist schon im Hintergrund geöffnet !"));
            return;
        }
        editor.vorbereiten(TFo_Bemerkungen::Jahr, true, datum);
        editor.exec();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Jahr1Click"));
    }
}
