// The English language file shipped with the program covers every caption, hint and message of
// every window the program makes, and every default text.
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "messaging/PointUDP.h"
#include "messaging/UChat.h"
#include "shell/U_Principale.h"
#include "shell/base/FenetresQt.h"
#include "tests/support/DoubluresNotifications.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QSet<QString> nomsDes(const QByteArray& contenu) {
    QSet<QString> noms;
    for (const QByteArray& l : decouperLignes(contenu)) {
        const qsizetype egal = l.indexOf('=');
        if (egal > 0)
            noms << QString::fromLatin1(l.left(egal)).toLower();
    }
    return noms;
}

} // namespace

TEST(Anglais, EveryCaptionHintAndTextOfTheProgramHasAnEnglishLine) {
    Traduction().definirFenetres(std::make_unique<FenetresQt>());
    TableTextes().Clear();
    EnregistrerTextesDefaut();
    Contexte().SupprimerSection("");
    Contexte().EcrireChaineInitiale("PremierDemarrage", "NON");
    TForm_Principale p(std::make_unique<FakeBureau>());
    p.CreerFenetres({std::make_unique<TPointUDP>(0, QHostAddress::LocalHost, QHostAddress::LocalHost),
                     std::make_unique<TServeurMessages>(0, QHostAddress::LocalHost)});
    p.OuvrirForum();
    p.OuvrirOthello();
    p.OuvrirPreferences();
    p.OuvrirPostIt(QStringLiteral("Essai"));
    p.OuvrirHorloge();
    p.OuvrirCalendrier();
    p.OuvrirApropos();
    p.OuvrirTelephone();
    QCoreApplication::processEvents();

    const QString dump = testsupport::dossierMaison() + "/captions.txt";
    Traduction().SauverCaptions(dump);
    QSet<QString> attendus = nomsDes(lireFichier(dump));
    for (const QString& e : TableTextes().lignes())
        attendus << QStringLiteral("strings.") + e.left(e.indexOf(u'=')).toLower();
    ASSERT_GT(attendus.size(), 100);

    const QSet<QString> anglais = nomsDes(lireFichier(QStringLiteral(BAVARDIN_ANGLAIS)));
    QStringList manquants;
    for (const QString& n : std::as_const(attendus))
        if (!anglais.contains(n))
            manquants << n;
    manquants.sort();
    EXPECT_TRUE(manquants.isEmpty()) << manquants.join(u'\n').toStdString();
    if (qEnvironmentVariableIsSet("BAVARDIN_DUMP"))
        QFile::copy(dump, qEnvironmentVariable("BAVARDIN_DUMP"));
}
