#pragma once
// The remarks editor's text control holds a QTextDocument; on disk the text is RTF. These two
// carry the formatting the editor offers from one to the other.
#include "model/rtf.h"

class QTextDocument;

namespace rtf {

// Replaces the content of doc.
void inTextDokument(const Dokument& d, QTextDocument& doc);
Dokument ausTextDokument(const QTextDocument& doc);

} // namespace rtf
