// The mail watcher's costs: a check of a box of 1,000 messages against a real Dovecot on the
// loopback (with the longest time the event loop went without turning meanwhile), and the
// reading of a 20 MiB mail holding a 15 MiB attachment (time and peak memory).
// Dovecot needs root to drop its privileges: without it only the reading is measured.
#include "mail/Mime.h"
#include "mail/OperationsPop.h"
#include "tests/mail/DovecotEssai.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

void verification(bool tls) {
    if (const QString pourquoi = DovecotEssai::indisponible(); !pourquoi.isEmpty()) {
        std::printf("check of 1000 messages: skipped (%s)\n", qPrintable(pourquoi));
        return;
    }
    DovecotEssai serveur(tls);
    QList<QByteArray> mails;
    for (int i = 0; i < 1000; ++i)
        mails << QStringLiteral("From: Expéditeur %1 <e%1@example.org>\r\nSubject: message %1\r\n"
                                "Date: Mon, 7 Dec 2026 09:30:00 +0000\r\n\r\n%2\r\n")
                     .arg(i)
                     .arg(QString(2000, u'x'))
                     .toUtf8();
    serveur.ajouterUtilisateur("alice", "secret", mails);
    if (!serveur.demarrer()) {
        std::printf("check of 1000 messages: Dovecot did not start\n%s\n", qPrintable(serveur.journal()));
        return;
    }
    for (int tour = 0; tour < 3; ++tour) {
        TVerificationPop v({"127.0.0.1", serveur.port, "alice", "secret", {}});
        v.session().ajouterAutorites(QSslCertificate::fromPath(serveur.autorite()));
        bool fini = false;
        qint64 nombre = 0;
        QObject::connect(&v, &TVerificationPop::verifiee, [&](qint64 n, const QList<EnteteMessage>&) {
            nombre = n;
            fini = true;
        });
        QObject::connect(&v, &TVerificationPop::echec, [&](const QString& m) {
            std::printf("failure: %s\n", qPrintable(m));
            fini = true;
        });
        // The longest gap between two turns of the event loop while the check runs.
        QElapsedTimer horloge, depuis;
        qint64 pire = 0;
        QTimer battement;
        battement.setInterval(1);
        // The processor time this thread used in the longest gap: a gap far longer than it was
        // spent waiting for a core, not working.
        qint64 cpuPire = 0, cpuAvant = 0;
        auto cpu = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
        };
        cpuAvant = cpu();
        QObject::connect(&battement, &QTimer::timeout, [&] {
            const qint64 ecart = depuis.restart();
            const qint64 maintenant = cpu();
            if (ecart > pire) {
                pire = ecart;
                cpuPire = maintenant - cpuAvant;
            }
            cpuAvant = maintenant;
        });
        horloge.start();
        depuis.start();
        battement.start();
        v.lancer();
        while (!fini)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("check of %lld messages %s: %lld ms, longest event-loop stall %lld ms (%.1f ms of it "
                    "working)\n",
                    nombre, tls ? "over STLS (test authority added to the system's)" : "in clear",
                    horloge.elapsed(), pire, cpuPire / 1000.0);
    }
}

void lecture() {
    QByteArray piece(15 << 20, '\0');
    for (qsizetype i = 0; i < piece.size(); ++i)
        piece[i] = char((i * 7919) >> 3);
    QByteArray mail =
        "From: a@example.org\r\nSubject: gros\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n";
    mail += QByteArray(500000, 'x') + "\r\n--b\r\nContent-Type: application/octet-stream\r\n"
                                      "Content-Disposition: attachment; filename=gros.bin\r\n"
                                      "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray b64 = piece.toBase64();
    for (qsizetype i = 0; i < b64.size(); i += 76)
        mail += b64.mid(i, 76) + "\r\n";
    mail += "--b--\r\n";
    piece.clear();
    QElapsedTimer t;
    t.start();
    const MessageLu m = LireMessage(mail);
    const qint64 ms = t.elapsed();
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    std::printf("reading a %.1f MiB mail with a %.1f MiB attachment: %lld ms, peak memory %ld MB\n",
                double(mail.size()) / (1 << 20), double(m.parties.value(1).octets.size()) / (1 << 20), ms,
                u.ru_maxrss / 1024);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    lecture();
    verification(false);
    verification(true);
    return 0;
}
