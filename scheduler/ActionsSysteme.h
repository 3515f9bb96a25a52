// What due events ask of the system, without any window: powering off, rebooting and logging off
// through systemd-logind, one mail through the system's sendmail, the start of a program with its
// parameters split as a Windows program would split its command line, and the watch that tells
// the scheduler to count again after the machine slept or its clock was set.
#pragma once

#include "scheduler/Planificateur.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QSocketNotifier;

// Log-off and shutdown; tests record the requests instead.
class IAlimentation {
public:
    virtual ~IAlimentation() = default;
    virtual void Eteindre() = 0;
    virtual void Redemarrer() = 0;
    // Ends the user's own session, without waiting for its programs.
    virtual void FermerSession() = 0;
};

// The five kinds of TypeExtinction: 0 ShutDown and 2 PowerOff power off, 3 Reboot reboots, 1 LogOff
// and 4 (the "force" flag alone, a forced log-off) end the session. False for any other kind.
bool ExecuterExtinction(IAlimentation& alimentation, quint8 typeExtinction);

// org.freedesktop.login1 on a bus (the system bus in the program, a private one in tests). The
// calls never wait: the user interface goes on while logind answers.
class TAlimentationLogind final : public QObject, public IAlimentation {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAlimentationLogind)
public:
    explicit TAlimentationLogind(const QDBusConnection& bus = QDBusConnection::systemBus(),
                                 QObject* parent = nullptr);
    void Eteindre() override;
    void Redemarrer() override;
    // TerminateSession of our session: the one logind gives for our process, else the one named by
    // XDG_SESSION_ID.
    void FermerSession() override;

private:
    void appelerManager(const QString& methode, const QVariantList& arguments,
                        std::function<void(const QDBusMessage&)> suite = {});
    void terminer(const QString& id);
    QDBusConnection m_bus;
};

// One mail through "<program> -t -oi" with the message on its standard input; the program's
// absence means that the system has no mail interface.
class TEnvoiCourrier final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TEnvoiCourrier)
public:
    explicit TEnvoiCourrier(QString programme = QStringLiteral("/usr/sbin/sendmail"),
                            QObject* parent = nullptr);
    // Gives a send still under way a moment to end rather than killing it with the program.
    ~TEnvoiCourrier() override;
    bool Disponible() const;
    // Starts the send and returns at once; its outcome is not looked at.
    void Envoyer(const TCourrier& courrier);
    const QString& programme() const { return m_programme; }

private:
    QString m_programme;
};

// The message as sendmail reads it: To, an RFC 2047 Subject when it is not ASCII, UTF-8 plain
// text, LF line ends. Line breaks in the header values are turned into blanks.
QByteArray MessageCourrier(const TCourrier& courrier);
// "=?UTF-8?B?...?=" words of at most 75 characters, never cutting a character; ASCII unchanged.
QByteArray EnteteEncode(const QString& texte);

// The parameters' text cut into arguments as a Windows program's start-up code cuts its command
// line: blanks separate, double quotes group (two of them inside quotes give one), backslashes
// are literal except before a quote (2n give n and the quote groups, 2n+1 give n and a quote).
QStringList DecouperParametres(const QString& parametres);

// Starts a program event's file: an executable (a path, or a name found in PATH) is started
// detached with its arguments and no shell; a document or an address goes to the desktop's
// "open" (ouvrirDocument). False when nothing could be started.
bool LancerFichier(const QString& fichier, const QString& parametres,
                   const std::function<bool(const QString&)>& ouvrirDocument);

// Emits aRearmer when the machine wakes from sleep (logind's PrepareForSleep(false) on the bus)
// and when the wall clock is set (a timerfd cancelled on a clock change).
class TReveilSysteme final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TReveilSysteme)
public:
    explicit TReveilSysteme(const QDBusConnection& bus = QDBusConnection::systemBus(),
                            QObject* parent = nullptr);
    ~TReveilSysteme() override;
    bool SurveilleSommeil() const { return m_sommeil; }
    bool SurveilleHorloge() const { return m_fd >= 0; }

signals:
    void aRearmer();

private slots:
    void prepareForSleep(bool entree);

private:
    bool armerHorloge();
    void horlogeLue();
    QDBusConnection m_bus;
    bool m_sommeil = false;
    int m_fd = -1;
    QSocketNotifier* m_notificateur = nullptr;
};
