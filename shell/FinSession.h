// Turns SIGTERM, SIGHUP and SIGINT into an orderly end of the logon, delivered on the
// user-interface thread.
#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

class FinSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinSession)

public:
    // Catches the signals at once; they wait in a pipe until ecouter().
    explicit FinSession(QObject* parent = nullptr);
    ~FinSession() override;
    // From now on each signal caught, earlier ones included, is delivered from the event loop.
    void ecouter();

signals:
    void finDemandee(int signal);

private:
    std::unique_ptr<QSocketNotifier> m_notifier; // goes before the descriptors close
};
