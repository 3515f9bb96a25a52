#include "shell/Demarrage.h"

#include "core/Reglages.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "messaging/UChat.h"
#include "shell/Application.h"
#include "shell/FinSession.h"
#include "shell/JustOne.h"
#include "shell/Pilote.h"
#include "shell/U_Principale.h"
#include "shell/base/FenetresQt.h"
#include "shell/base/RapportErreur.h"

#include <QFileInfo>
#include <cstdio>
#include <memory>

bool EcranDisponible() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

namespace {

int demarrer(TApplicationBavardin& app) {
    // SIGTERM, SIGHUP and SIGINT end the logon like "Quitter". Caught from the first instant: a
    // signal that comes while the program starts waits until the start is over, then stops it
    // in order.
    FinSession finSession;
    // 1. One instance per logon, before any setting or network use.
    JustOne instance(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUpper());
    switch (instance.premiereInstance()) {
    case JustOne::Resultat::Autre:
        return 0;
    case JustOne::Resultat::Refus:
        std::fprintf(stderr,
                     "Bavardin ne peut pas démarrer : %s. Sans dossier privé, il ne peut pas s'assurer "
                     "d'être seul.\n",
                     instance.erreur().toLocal8Bit().constData());
        return 3;
    case JustOne::Resultat::Premiere:
        break;
    }
    // 2. A tray program: closing its last window does not end it.
    app.setQuitOnLastWindowClosed(false);
    // 3. The language in force, then the defaults for what it leaves out.
    Traduction().definirFenetres(std::make_unique<FenetresQt>());
    SansInterruption([] { Traduction().ChoisirLangage(reglages::Langage.lire()); });
    EnregistrerTextesDefaut();
    // 4.
    app.setApplicationDisplayName(QStringLiteral("Bavardin v2.6"));
    // 5.
    auto principale = std::make_unique<TForm_Principale>();
    TPilote pilote(*principale, TPilote::demandeParEnvironnement());
    QObject::connect(&instance, &JustOne::premierPlanDemande, principale.get(),
                     &TForm_Principale::PremierPlan);
    instance.definirRepondeur([&pilote](const QByteArray& ligne) { return pilote.repondre(ligne); });
    // 6. A start that handed over to the updater ends here, every lock let go on the way out.
    bool continuer = true;
    SansInterruption([&] { continuer = principale->ControleDemarrage(); });
    if (!continuer) {
        instance.definirRepondeur({});
        return 1;
    }
    // 7. The long-lived windows: the messaging window opens the presence endpoint.
    SansInterruption([&] {
        principale->CreerFenetres({std::make_unique<TPointUDP>(), std::make_unique<TServeurMessages>()});
    });
    // 8.
    SansInterruption([&] { principale->AnnoncerDemarrage(); });
    // 9.
    principale->FinDemarrage();

    // The signals caught so far and those to come now stop the program like "Quitter" (the
    // session's own logout quits the application, which the main window hears by itself).
    QObject::connect(&finSession, &FinSession::finDemandee, principale.get(), &TForm_Principale::Quitter);
    finSession.ecouter();

    // 10.
    const int code = app.exec();
    // Windows go first: they may still save into the store, released last.
    instance.definirRepondeur({});
    principale.reset();
    return code;
}

} // namespace

int LancerBavardin(int argc, char** argv) {
    if (!EcranDisponible()) {
        std::fprintf(stderr, "Bavardin a besoin d'un bureau graphique : aucun écran n'est disponible "
                             "(DISPLAY et WAYLAND_DISPLAY sont vides).\n");
        return 2;
    }
    // Qt's own dialogs everywhere: the same look on every desktop, and reachable by the driver.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TApplicationBavardin app(argc, argv);
    int code = 0;
    try {
        code = demarrer(app);
    } catch (const EBavardin& e) {
        // The store could not even be opened: nothing to show a window with yet.
        std::fprintf(stderr, "Bavardin : %s\n", e.message().toLocal8Bit().constData());
        code = 3;
    }
    LibererContexte();
    return code;
}
