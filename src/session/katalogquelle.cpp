#include "session/katalogquelle.h"
#include "session/auswahl.h"

void KatalogQuelle::afterLoad()
{
    // The selection lists must belong to the plant just loaded, not to the one before: they are
    // fetched here rather than when the selection page is first opened.
    m_auswahl.reset();
    m_auswahl.AuswahlHolen();
}
