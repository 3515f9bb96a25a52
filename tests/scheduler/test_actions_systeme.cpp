// What due events ask of the system, against stand-ins that record: a fake sendmail and a fake
// program (shell scripts in a temporary folder), and python3-dbusmock's logind on a private D-Bus
// daemon started by the test. The machine's own bus and mail are never used.
#include "core/o_Fonctions.h"
#include "scheduler/ActionsSysteme.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A shell script that writes its arguments, one a line, and its standard input to files of the
// folder, then renames them, so that a reader never sees half of them.
QString scriptEnregistreur(const QTemporaryDir& dir, const QString& nom) {
    const QString chemin = dir.filePath(nom);
    testsupport::ecrireFichier(chemin, "#!/bin/sh\n"
                                       "d=$(dirname \"$0\")\n"
                                       "printf '%s\\n' \"$@\" > \"$d/args.tmp\"\n"
                                       "cat > \"$d/stdin.tmp\"\n"
                                       "mv \"$d/stdin.tmp\" \"$d/stdin\"\n"
                                       "mv \"$d/args.tmp\" \"$d/args\"\n");
    QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return chemin;
}

QStringList argumentsRecus(const QTemporaryDir& dir) {
    EXPECT_TRUE(testsupport::tourner([&] { return QFile::exists(dir.filePath("args")); }));
    QStringList l = QString::fromUtf8(testsupport::lireFichier(dir.filePath("args"))).split('\n');
    l.removeLast(); // after the last line's break
    return l;
}

// The text of a header value: encoded words decoded, folds removed.
QString decoderEntete(const QByteArray& valeur) {
    QString r;
    for (const QByteArray& mot : valeur.simplified().split(' ')) {
        if (mot.startsWith("=?UTF-8?B?") && mot.endsWith("?="))
            r += QString::fromUtf8(QByteArray::fromBase64(mot.mid(10, mot.size() - 12)));
        else
            r += QString::fromUtf8(mot);
    }
    return r;
}

} // namespace

TEST(ActionsSysteme, ParametersAreSplitAsAWindowsProgramSplitsItsCommandLine) {
    const std::vector<std::pair<QString, QStringList>> cas{
        {"", {}},
        {"   ", {}},
        {"-a  -b\tc", {"-a", "-b", "c"}},
        {"\"un deux\" trois", {"un deux", "trois"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"\"dit \"\"oui\"\"\"", {"dit \"oui\""}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"C:\\Program Files\\x.txt", {"C:\\Program", "Files\\x.txt"}},
        {"\"C:\\dossier\\\\\" suite", {"C:\\dossier\\", "suite"}},
        {"'simple' quote", {"'simple'", "quote"}},
        {"\"non fermé", {"non fermé"}},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(DecouperParametres(texte), attendu) << texte.toStdString();
}

TEST(ActionsSysteme, AProgramGetsItsArgumentsWithoutAShellAndADocumentGoesToTheDesktop) {
    QTemporaryDir dir;
    const QString programme = scriptEnregistreur(dir, "mon programme.sh");
    QStringList ouverts;
    const auto ouvrir = [&](const QString& f) {
        ouverts << f;
        return true;
    };
    ASSERT_TRUE(LancerFichier(programme, "\"deux mots\" $HOME `id` ;rm \"a \"\"b\"\"\"", ouvrir));
    EXPECT_EQ(argumentsRecus(dir), (QStringList{"deux mots", "$HOME", "`id`", ";rm", "a \"b\""}));
    EXPECT_TRUE(ouverts.isEmpty());

    const QString document = dir.filePath("notes.txt");
    testsupport::ecrireFichier(document, "x");
    EXPECT_TRUE(LancerFichier(document, "ignoré", ouvrir));
    EXPECT_TRUE(LancerFichier("https://example.org/page", "", ouvrir));
    EXPECT_FALSE(LancerFichier("Aucun", "", ouvrir));
    EXPECT_FALSE(LancerFichier(dir.filePath("absent"), "", ouvrir));
    EXPECT_EQ(ouverts, (QStringList{document, "https://example.org/page"}));
}

TEST(ActionsSysteme, OneMailGoesToSendmailWithItsHeadersAndCutParts) {
    QTemporaryDir dir;
    const QString sendmail = scriptEnregistreur(dir, "sendmail");
    TEnvoiCourrier absent(dir.filePath("pas-de-sendmail"));
    EXPECT_FALSE(absent.Disponible());
    absent.Envoyer({"a@b", "s", "t"}); // nothing happens, nothing fails
    TEnvoiCourrier envoi(sendmail);
    ASSERT_TRUE(envoi.Disponible());

    // The event's parts as the scheduler cuts them: 255 characters of subject and text.
    TEnregistrementEvenement e;
    e.CourrierDestinataire = "leon@example.org";
    e.CourrierSujet = QString::fromUtf8("Fête ") + QString(300, 'x');
    e.FichierMessageEvenement = dir.filePath("1.txt");
    EcrireTexteEvenement(e, {QString::fromUtf8("Première ligne"), QString(300, 'b'), "fin"}, dir.path());
    const TCourrier c = PreparerCourrier(e, dir.path());
    envoi.Envoyer(c);

    EXPECT_EQ(argumentsRecus(dir), (QStringList{"-t", "-oi"}));
    const QByteArray message = testsupport::lireFichier(dir.filePath("stdin"));
    const qsizetype fin = message.indexOf("\n\n");
    ASSERT_GT(fin, 0);
    QHash<QByteArray, QByteArray> entetes;
    QByteArray derniere;
    for (const QByteArray& l : message.left(fin).split('\n')) {
        if (l.startsWith(' ')) {
            entetes[derniere] += l; // a folded line
            continue;
        }
        derniere = l.left(l.indexOf(':'));
        entetes[derniere] = l.mid(l.indexOf(':') + 2);
    }
    EXPECT_EQ(entetes["To"], "leon@example.org");
    EXPECT_TRUE(entetes["Subject"].startsWith("=?UTF-8?B?"));
    EXPECT_EQ(decoderEntete(entetes["Subject"]), QString::fromUtf8("Fête ") + QString(250, 'x'));
    EXPECT_EQ(entetes["Content-Type"], "text/plain; charset=UTF-8");
    EXPECT_EQ(entetes["MIME-Version"], "1.0");
    EXPECT_EQ(message.mid(fin + 2),
              (QString::fromUtf8("Première ligne\n") + QString(239, 'b') + "\n").toUtf8());
    for (const QByteArray& l : message.split('\n'))
        EXPECT_LE(l.size(), 998);
}

TEST(ActionsSysteme, HeaderValuesCannotAddHeadersAndEncodedWordsStayShort) {
    const QByteArray m =
        MessageCourrier({"a@b\r\nBcc: espion@example.org", "Sujet\nBcc: autre@example.org", "x"});
    EXPECT_FALSE(m.contains("\nBcc:"));
    EXPECT_TRUE(m.startsWith("To: a@b Bcc: espion@example.org\nSubject: Sujet Bcc: autre@example.org\n"));
    EXPECT_EQ(EnteteEncode("Plain subject"), "Plain subject");
    const QString long_ = QString::fromUtf8("éàü😀") + QString(100, QChar(0x4E2D));
    const QByteArray encode = EnteteEncode(long_);
    for (const QByteArray& mot : encode.split('\n'))
        EXPECT_LE(mot.trimmed().size(), 75);
    EXPECT_EQ(decoderEntete(encode), long_);
    // A cut in the middle of a surrogate pair loses the half character, not the header.
    const QString coupe = (QString(254, 'a') + QString::fromUtf8("😀")).left(255);
    EXPECT_EQ(decoderEntete(MessageCourrier({"a@b", coupe, ""}).split('\n')[1].mid(9)), QString(254, 'a'));
}

TEST(ActionsSysteme, TheFiveShutdownKinds) {
    struct Enregistreuse final : IAlimentation {
        QStringList appels;
        void Eteindre() override { appels << "eteindre"; }
        void Redemarrer() override { appels << "redemarrer"; }
        void FermerSession() override { appels << "session"; }
    };
    const std::vector<std::pair<int, QString>> cas{{0, "eteindre"},   {1, "session"}, {2, "eteindre"},
                                                   {3, "redemarrer"}, {4, "session"}, {5, ""},
                                                   {255, ""}};
    for (const auto& [k, attendu] : cas) {
        Enregistreuse a;
        EXPECT_EQ(ExecuterExtinction(a, quint8(k)), !attendu.isEmpty()) << k;
        EXPECT_EQ(a.appels, attendu.isEmpty() ? QStringList() : QStringList{attendu}) << k;
    }
}

// --- logind on a private bus -------------------------------------------------------------------

// python3-dbusmock's logind on a private D-Bus daemon started by the test, reached as the system
// bus would be: it records the calls it gets and sends the signals it is told to.
struct LogindEssai : ::testing::Test {
    void SetUp() override {
        const QString demon = QStandardPaths::findExecutable("dbus-daemon");
        if (demon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // The distribution's Python, where the package puts the module.
        if (QProcess::execute("/usr/bin/python3", {"-c", "import dbusmock"}) != 0)
            GTEST_SKIP() << "python3-dbusmock is not installed (scripts/install-deps.sh installs it)";
        bus.start(demon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(testsupport::attendre([&] { return bus.canReadLine() || bus.waitForReadyRead(100); }));
        adresse = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(adresse.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", adresse);
        mock.setProcessEnvironment(env);
        mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock.start("/usr/bin/python3", {"-m", "dbusmock", "--template", "logind"});
        ASSERT_TRUE(mock.waitForStarted());
        ASSERT_TRUE(testsupport::tourner(
            [&] { return client().interface()->isServiceRegistered("org.freedesktop.login1").value(); },
            20000));
        // Our session, as logind would know it, and its lookup by process.
        ASSERT_EQ(moquer("AddSession", {"c1", "seat0", quint32(getuid()), "essai", true}).type(),
                  QDBusMessage::ReplyMessage);
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus("client_essai");
        for (QProcess* p : {&mock, &bus})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                p->waitForFinished();
            }
    }
    QDBusConnection client() { return QDBusConnection::connectToBus(adresse, "client_essai"); }
    QDBusMessage moquer(const char* methode, const QVariantList& arguments) {
        QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                        "org.freedesktop.DBus.Mock", methode);
        m.setArguments(arguments);
        return client().call(m);
    }
    // The arguments of each call the mock got of that method, in order.
    QList<QVariantList> appels(const char* methode) {
        const QDBusMessage r = moquer("GetMethodCalls", {QString::fromLatin1(methode)});
        QList<QVariantList> liste;
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return liste;
        const QDBusArgument tableau = r.arguments().constFirst().value<QDBusArgument>();
        tableau.beginArray();
        while (!tableau.atEnd()) {
            quint64 quand = 0;
            QVariantList args;
            tableau.beginStructure();
            tableau >> quand >> args;
            tableau.endStructure();
            for (QVariant& a : args)
                if (a.metaType() == QMetaType::fromType<QDBusVariant>())
                    a = a.value<QDBusVariant>().variant();
            liste << args;
        }
        tableau.endArray();
        return liste;
    }

    QProcess bus, mock;
    QString adresse;
};

TEST_F(LogindEssai, PowerOffRebootAndTheEndOfOurOwnSession) {
    TAlimentationLogind logind(client());
    logind.Eteindre();
    EXPECT_TRUE(testsupport::tourner([&] { return appels("PowerOff") == QList<QVariantList>{{false}}; }));
    logind.Redemarrer();
    EXPECT_TRUE(testsupport::tourner([&] { return appels("Reboot") == QList<QVariantList>{{false}}; }));

    // Outside any session logind knows for the process, the one it was started from ends.
    qputenv("XDG_SESSION_ID", "c1");
    logind.FermerSession();
    EXPECT_TRUE(
        testsupport::tourner([&] { return appels("TerminateSession") == QList<QVariantList>{{"c1"}}; }));
    qunsetenv("XDG_SESSION_ID");

    // With logind's answer for the process, that session's id.
    ASSERT_EQ(moquer("AddSession", {"c2", "seat0", quint32(getuid()), "essai", true}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_EQ(moquer("AddMethod", {"org.freedesktop.login1.Manager", "GetSessionByPID", "u", "o",
                                   "ret = dbus.ObjectPath('/org/freedesktop/login1/session/c2')"})
                  .type(),
              QDBusMessage::ReplyMessage);
    logind.FermerSession();
    EXPECT_TRUE(testsupport::tourner([&] {
        return appels("TerminateSession") == QList<QVariantList>{{"c1"}, {"c2"}};
    }));
    EXPECT_EQ(appels("GetSessionByPID"), QList<QVariantList>{{quint32(::getpid())}});
}

TEST_F(LogindEssai, WakingFromSleepAsksForTheTimerAgain) {
    TReveilSysteme reveil(client());
    EXPECT_TRUE(reveil.SurveilleSommeil());
    EXPECT_TRUE(reveil.SurveilleHorloge());
    int rearmements = 0;
    QObject::connect(&reveil, &TReveilSysteme::aRearmer, [&] { ++rearmements; });
    for (const bool entree : {true, false})
        ASSERT_EQ(moquer("EmitSignal", {"org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                                        QVariant::fromValue(QVariantList{entree})})
                      .type(),
                  QDBusMessage::ReplyMessage);
    // One sender's signals arrive in order: once the wake-up is in, the sleep was seen before it.
    EXPECT_TRUE(testsupport::tourner([&] { return rearmements > 0; }));
    EXPECT_EQ(rearmements, 1); // going to sleep asks for nothing
}
