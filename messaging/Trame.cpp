#include "messaging/Trame.h"

#include "core/Cp1252.h"
#include "core/ULangageDefaut.h"
#include "core/o_Fonctions.h"

namespace {

QString texte(const char* cle) {
    return TexteDe(QStringLiteral("Form_chat"), QLatin1String(cle));
}

QString joindreCR(const QStringList& lignes) {
    QString r;
    for (const QString& l : lignes)
        r += l + u'\r';
    return r;
}

} // namespace

QByteArray EmballerTrame(const QString& texte) {
    return Brouiller(cp1252::encode(texte), QByteArrayLiteral("QUIDAM"));
}

TrameRecue AnalyserTrame(QByteArrayView octets) {
    QByteArray clair = Debrouiller(octets.toByteArray(), QByteArrayLiteral("QUIDAM"));
    if (const qsizetype nul = clair.indexOf('\0'); nul >= 0)
        clair.truncate(nul);
    const QList<QByteArray> brutes = decouperLignes(clair);
    TrameRecue t;
    // Automatic replies are the only frames built with CR alone whose dash lines stand at lines
    // 3, 7 and 9 (the read receipt has them at 3, 6 and 8).
    const QByteArray tirets(57, '-');
    t.reponseAutomatique = !clair.contains('\n') && brutes.size() >= 9 && brutes[2] == tirets &&
                           brutes[6] == tirets && brutes[8] == tirets;
    qsizetype i = 0;
    auto suivante = [&]() { return i < brutes.size() ? cp1252::decode(brutes[i++]) : QString(); };
    t.surnom = suivante();
    t.machine = suivante();
    if (i < brutes.size() && brutes[i] == "MULTIPLE") {
        ++i;
        t.multiple = true;
        t.destinataires = suivante();
    }
    if (i < brutes.size() && brutes[i] == "ACCUSE") {
        ++i;
        t.accuse = true;
    }
    QByteArray corps;
    for (; i < brutes.size(); ++i)
        corps += brutes[i] + "\r\n";
    t.corps = cp1252::decode(corps);
    return t;
}

QString JoindreLignesCRLF(const QStringList& lignes) {
    QString r;
    for (const QString& l : lignes)
        r += l + QStringLiteral("\r\n");
    return r;
}

QString LigneTirets(int longueur) {
    return QString(longueur, u'-');
}

QString DateEtHeure(const QDateTime& quand) {
    return DateCourte(quand.date()) + texte("stA") + HeureLongue(quand.time());
}

QString TexteReponseAutomatique(const Expediteur& moi, const QString& surnom, const QString& machine,
                                const QDateTime& quand) {
    return joindreCR({moi.surnom, moi.machine, LigneTirets(), texte("stDeQui") + moi.machine + u')',
                      texte("stVersQui") + surnom + QStringLiteral(" (") + machine + u')',
                      texte("stLeDate") + DateEtHeure(quand), LigneTirets(), texte("stGenereAutomatiquement"),
                      LigneTirets(), QString(), texte("stPasCorrespondant"), texte("stPlaceDansBAL"),
                      QString()});
}

QString TexteAccuseLecture(const Expediteur& moi, const QDateTime& quand, const QString& texteLu) {
    return joindreCR({moi.surnom, moi.machine, LigneTirets(),
                      texte("stDe") + moi.surnom + QStringLiteral(" (") + moi.machine + u')',
                      texte("stLeDate") + DateEtHeure(quand), LigneTirets(), texte("stAccuseLeture"),
                      LigneTirets(), QString(), QString(), QString()}) +
           texteLu;
}

QString TexteMessageAnonyme(const QString& machine, const QString& qui, const QString& texte,
                            const QDateTime& quand) {
    return JoindreLignesCRLF(
        {qui, machine, LigneTirets(58),
         QStringLiteral("Le nom de la machine n'est pas référencé : ") + machine,
         QStringLiteral("Le nom de l'envoyeur n'est pas référencé : ") + qui,
         QStringLiteral("Le ") + DateCourte(quand.date()) + QStringLiteral(" à ") + HeureLongue(quand.time()),
         LigneTirets(58), QString(), texte});
}
