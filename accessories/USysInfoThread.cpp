#include "accessories/USysInfoThread.h"

TSysInfoThread::TSysInfoThread(EntreeExamen entree, QObject* parent)
    : QThread(parent), m_entree(std::move(entree)) {}

TSysInfoThread::~TSysInfoThread() {
    // Reached once run() is over (terminer), or for a thread that never started.
    requestInterruption();
    wait();
}

bool TSysInfoThread::terminer(std::unique_ptr<TSysInfoThread> fil, int ms) {
    if (!fil)
        return true;
    fil->requestInterruption();
    // The collector reads nothing that can hang and checks for the stop between sections, so
    // this is short; the limit guards the user interface against the unforeseen.
    if (fil->wait(ms))
        return true;
    TSysInfoThread* seul = fil.release();
    seul->disconnect();
    seul->setParent(nullptr);
    connect(seul, &QThread::finished, seul, &QObject::deleteLater);
    if (seul->isFinished()) // ended between the wait and the connection
        seul->deleteLater();
    return false;
}

void TSysInfoThread::run() {
    const QList<SectionRapport> sections =
        ExaminerMachine(m_entree, [this] { return isInterruptionRequested(); });
    if (!isInterruptionRequested() && sections.size() == qsizetype(kTitresSections.size()))
        emit rapportPret(TexteRapport(sections));
}
