// The machine examination's worker thread. It owns a copy of what it needs, touches no window,
// and hands the finished report back through a queued signal; its owner (the about box) ends it
// with its own end, so it never outlives the window that started it.
#pragma once

#include "accessories/RapportMachine.h"

#include <QStringList>
#include <QThread>
#include <memory>

class TSysInfoThread final : public QThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSysInfoThread)

public:
    // How long an owner's end waits for an examination under way.
    static constexpr int kAttenteMs = 3000;

    explicit TSysInfoThread(EntreeExamen entree, QObject* parent = nullptr);
    ~TSysInfoThread() override;

    // Asks the examination to stop and waits at most ms. True when it has ended (the thread is
    // then deleted); otherwise it is cut from every receiver and deletes itself when it ends,
    // so the caller never waits longer.
    static bool terminer(std::unique_ptr<TSysInfoThread> fil, int ms = kAttenteMs);

signals:
    // The report's lines (TexteRapport), sent once from the worker; not sent when interrupted.
    void rapportPret(const QStringList& rapport);

protected:
    void run() override;

private:
    const EntreeExamen m_entree;
};
