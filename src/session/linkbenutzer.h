#pragma once
// The log-on state as the log-on steps see it, kept by the server link.
#include "session/benutzer.h"
#include "serverlink/serverlink.h"

class LinkBenutzer : public Benutzer {
public:
    explicit LinkBenutzer(ServerLink& link) : m_link(link) {}
    bool istAngemeldet() const override { return m_link.loggedIn(); }
    void setAngemeldet(bool on) override { m_link.setLoggedIn(on); }
    int attribut() const override { return m_link.rightsLevel(); }
    void setAttribut(int a) override { m_link.setRightsLevel(a); }
    // The link knows the user as the server does (upper case); messages name him as typed.
    QString name() const override
    {
        return m_link.userName().compare(m_typed, Qt::CaseInsensitive) == 0 ? m_typed : m_link.userName();
    }
    void setName(const QString& typed) override { m_typed = typed; }

private:
    ServerLink& m_link;
    QString m_typed;
};
