// A real Dovecot for the tests: started in the foreground with a configuration of its own in a
// temporary folder (passwd-file users, maildir homes), plain POP3 with STLS on one port and
// POP3S on another, under a certificate made for the run by a test authority.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <unistd.h>

class DovecotEssai {
public:
    // Empty when Dovecot cannot run here (not installed, or not root to drop its privileges).
    static QString indisponible() {
        if (QStandardPaths::findExecutable("dovecot", {"/usr/sbin", "/usr/bin"}).isEmpty())
            return QStringLiteral("dovecot absent");
        if (QStandardPaths::findExecutable("openssl").isEmpty())
            return QStringLiteral("openssl absent");
        if (geteuid() != 0)
            return QStringLiteral("Dovecot a besoin de root pour changer d'utilisateur");
        return {};
    }

    // tls false: plain POP3 only, without STLS nor POP3S.
    explicit DovecotEssai(bool tls = true) {
        const QString d = m_dir.path();
        // Dovecot's mail processes run as nobody: they must reach the homes inside.
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                     QFileDevice::ExeGroup);
        QDir().mkpath(d + "/run");
        QDir().mkpath(d + "/state");
        port = portLibre();
        portSsl = portLibre();
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key", "-out",
                 d + "/ca.pem", "-days", "2", "-subj", "/CN=Autorite des essais"});
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/key.pem", "-out", d + "/req.pem",
                 "-subj", "/CN=127.0.0.1"});
        ecrire("ext.cnf", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        openssl({"x509", "-req", "-in", d + "/req.pem", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
                 "-CAcreateserial", "-out", d + "/cert.pem", "-days", "2", "-extfile", d + "/ext.cnf"});
        ecrire("passwd", "");
        ecrire("dovecot.conf", QStringLiteral(R"(base_dir = %1/run
state_dir = %1/state
log_path = %1/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = %4
ssl_cert = <%1/cert.pem
ssl_key = <%1/key.pem
disable_plaintext_auth = no
auth_mechanisms = plain
first_valid_uid = 1
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u %1/passwd
}
userdb {
  driver = static
  args = uid=nobody gid=nogroup home=%1/home/%u
}
mail_location = maildir:~/Maildir
service pop3-login {
  inet_listener pop3 {
    port = %2
  }
  inet_listener pop3s {
    port = %3
    ssl = %4
  }
}
service anvil {
  chroot =
}
)")
                                   .arg(d)
                                   .arg(port)
                                   .arg(portSsl)
                                   .arg(tls ? "yes" : "no")
                                   .toUtf8());
    }

    ~DovecotEssai() {
        if (m_processus.state() != QProcess::NotRunning) {
            m_processus.terminate();
            if (!m_processus.waitForFinished(5000))
                m_processus.kill();
        }
    }

    // Mails for the boxes: a plain one numbered i, and one whose attachment's name climbs out.
    static QByteArray mailSimple(int i) {
        return QStringLiteral("From: Bob <bob@example.org>\r\nTo: alice@example.org\r\nSubject: essai %1\r\n"
                              "Date: Mon, 7 Dec 2026 09:3%1:00 +0000\r\n\r\ncorps %1\r\n")
            .arg(i)
            .toUtf8();
    }
    static QByteArray mailAvecPieceJointe() {
        return "From: =?UTF-8?Q?L=C3=A9a?= <lea@example.org>\r\nTo: alice@example.org\r\n"
               "Subject: pj\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
               "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nci-joint\r\n"
               "--b\r\nContent-Type: application/octet-stream\r\n"
               "Content-Disposition: attachment; filename=\"../../donnees.bin\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\nAAECA/7/\r\n--b--\r\n";
    }

    // The box most tests use: alice (password "secret") with two plain mails and one with an
    // attachment; false when the server did not start.
    bool demarrerAvecBoiteDAlice() {
        ajouterUtilisateur("alice", "secret", {mailSimple(1), mailSimple(2), mailAvecPieceJointe()});
        return demarrer();
    }

    // A user and the mails of his box, each raw text one message.
    void ajouterUtilisateur(const QString& nom, const QString& passe, const QList<QByteArray>& mails) {
        QFile f(m_dir.filePath("passwd"));
        f.open(QIODevice::Append);
        f.write((nom + ":{PLAIN}" + passe + "::::::\n").toUtf8());
        const QString boite = m_dir.filePath("home/" + nom + "/Maildir");
        for (const char* s : {"/cur", "/new", "/tmp"})
            QDir().mkpath(boite + s);
        for (qsizetype i = 0; i < mails.size(); ++i) {
            QFile m(boite + QStringLiteral("/new/%1.%2.essai").arg(1700000000 + i).arg(i));
            m.open(QIODevice::WriteOnly);
            m.write(mails[i]);
        }
        QProcess::execute("chown", {"-R", "nobody:nogroup", m_dir.filePath("home")});
    }
    // The messages left in a user's box.
    int messages(const QString& nom) const {
        const QString boite = m_dir.filePath("home/" + nom + "/Maildir");
        return int(QDir(boite + "/new").entryList(QDir::Files).size() +
                   QDir(boite + "/cur").entryList(QDir::Files).size());
    }

    bool demarrer() {
        m_processus.setProcessChannelMode(QProcess::MergedChannels);
        m_processus.start(QStandardPaths::findExecutable("dovecot", {"/usr/sbin", "/usr/bin"}),
                          {"-F", "-c", m_dir.filePath("dovecot.conf")});
        if (!m_processus.waitForStarted(5000))
            return false;
        for (int i = 0; i < 250; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(100))
                return true;
            if (m_processus.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(20);
        }
        return false;
    }

    QString journal() const {
        QFile f(m_dir.filePath("dovecot.log"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()) + QString::fromUtf8(m_processus.readAll());
    }
    QString autorite() const { return m_dir.filePath("ca.pem"); }

    quint16 port = 0, portSsl = 0;

private:
    static quint16 portLibre() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        return s.serverPort();
    }
    void openssl(const QStringList& args) {
        QProcess p;
        p.start("openssl", args);
        p.waitForFinished(30000);
    }
    void ecrire(const char* nom, const QByteArray& contenu) {
        QFile f(m_dir.filePath(QLatin1String(nom)));
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
    }

    QTemporaryDir m_dir;
    mutable QProcess m_processus;
};
