#pragma once
// What both programs (the workstation and tarolog-report) do before and right after creating
// their application object, so that they behave alike.
class QCoreApplication;

// Qt warns on stderr ("QStandardPaths: XDG_RUNTIME_DIR not set …") when a session has no
// runtime directory (cron, ssh without a login session, containers) and then uses one of its
// own. Call before the application object exists: provides the same private directory quietly.
void laufzeitVerzeichnisVorbereiten();

// Qt's own texts (standard buttons, print, file and overwrite dialogs) in German. False when
// the translations (Debian: qt6-translations-l10n) are not installed; the texts stay English.
bool qtDeutschLaden(QCoreApplication& app);
