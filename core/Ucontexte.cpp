#include "core/Ucontexte.h"

#include "core/Cp1252.h"
#include "core/Regedit4.h"
#include "core/o_Fonctions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

namespace {

TContexte* g_courant = nullptr;
std::unique_ptr<TContexte>& proprietaire() {
    static std::unique_ptr<TContexte> p;
    return p;
}

// Closes the store's key on every path out of an operation.
class CleOuverte final {
public:
    explicit CleOuverte(TRegistre& r) : m_r(r) {}
    ~CleOuverte() { m_r.CloseKey(); }
    CleOuverte(const CleOuverte&) = delete;
    CleOuverte& operator=(const CleOuverte&) = delete;

private:
    TRegistre& m_r;
};

// A sub-key's path; the root itself is the lone "\\".
QString sousCle(const QString& parent, const QString& nom) {
    return parent.endsWith(u'\\') ? parent + nom : parent + u'\\' + nom;
}

} // namespace

QString AvecSeparateur(const QString& chemin) {
    if (chemin.isEmpty() || chemin.endsWith(u':') || chemin.endsWith(u'\\'))
        return chemin;
    return chemin + u'\\';
}

QString LettresSeules(const QString& nom) {
    QString r;
    for (QChar c : nom)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            r += c;
    return r.isEmpty() ? QStringLiteral("Generique") : r;
}

QString NomApplicationDe(const QString& cheminProgramme) {
    QString nom = QFileInfo(cheminProgramme).fileName();
    const qsizetype point = nom.lastIndexOf(u'.');
    if (point >= 0)
        nom.truncate(point);
    for (QChar& c : nom)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    if (nom.isEmpty())
        return QStringLiteral("Sans nom");
    if (nom[0] >= u'a' && nom[0] <= u'z')
        nom[0] = QChar(nom[0].unicode() - 32);
    return nom;
}

QString NomApplication() {
    return NomApplicationDe(QCoreApplication::applicationFilePath());
}

TContexte::TContexte(const QString& nomApplication, const QString& cheminBase)
    : m_cheminBase(QStringLiteral("\\Software\\Quidam\\") + nomApplication),
      m_base(std::make_unique<RegistreBase>(cheminBase)), m_registre(*m_base) {
    if (!g_courant)
        g_courant = this;
}

TContexte::~TContexte() {
    if (g_courant == this)
        g_courant = nullptr;
}

TContexte& Contexte() {
    if (!g_courant)
        proprietaire() = std::make_unique<TContexte>();
    return *g_courant;
}

void LibererContexte() {
    proprietaire().reset();
}

void TContexte::afficher(const QString& message) const {
    if (m_afficheur)
        m_afficheur(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

bool TContexte::OuvrirSection(const QString& section, bool creer) {
    m_registre.RootKey = Racine::CurrentUser;
    return m_registre.OpenKey(chemin(section), creer);
}

void TContexte::SupprimerSection(const QString& section) {
    m_registre.RootKey = Racine::CurrentUser;
    m_registre.DeleteKey(chemin(section));
}

void TContexte::EcrireChaine(const QString& section, const QString& nom, const QString& valeur) {
    CleOuverte c(m_registre);
    if (OuvrirSection(section, true))
        m_registre.WriteString(nom, valeur);
}

QString TContexte::LireChaine(const QString& section, const QString& nom, const QString& defaut) {
    CleOuverte c(m_registre);
    if (!OuvrirSection(section, false) || !m_registre.ValueExists(nom))
        return defaut;
    return m_registre.ReadString(nom);
}

void TContexte::EcrireEntier(const QString& section, const QString& nom, qint32 valeur) {
    CleOuverte c(m_registre);
    if (OuvrirSection(section, true))
        m_registre.WriteInteger(nom, valeur);
}

qint32 TContexte::LireEntier(const QString& section, const QString& nom, qint32 defaut) {
    CleOuverte c(m_registre);
    if (!OuvrirSection(section, false) || !m_registre.ValueExists(nom))
        return defaut;
    return m_registre.ReadInteger(nom);
}

bool TContexte::LireListe(QStringList& liste, const QString& section, const QString& champ) {
    const std::optional<qint64> cle =
        m_base->trouverCle(Racine::CurrentUser, chemin(AvecSeparateur(section) + champ));
    if (!cle)
        return false;
    // The key's values in one query: a list of a thousand items is read at start-up.
    const QList<ValeurRegistre> valeurs = m_base->valeurs(*cle);
    QHash<QString, qsizetype> parNom;
    for (int i = 0; i <= 1000; ++i) {
        const QString nom = QString::number(i);
        qsizetype p = -1;
        // The list write puts value i at position i; any other layout goes through the names.
        if (i < valeurs.size() && valeurs[i].nom == nom) {
            p = i;
        } else {
            if (parNom.isEmpty())
                for (qsizetype k = 0; k < valeurs.size(); ++k)
                    parNom.insert(valeurs[k].nom.toLower(), k);
            p = parNom.value(nom, -1);
        }
        if (p < 0)
            break;
        const ValeurRegistre& v = valeurs[p];
        if (v.type != TypeValeur::Sz && v.type != TypeValeur::ExpandSz)
            throw ERegistre(QStringLiteral("Type de donnée incorrect pour \"%1\"").arg(i));
        liste << cp1252::decode(v.donnees);
    }
    return true;
}

void TContexte::EcrireListe(const QStringList& liste, const QString& section, const QString& champ) {
    const QString cle = AvecSeparateur(section) + champ;
    CleOuverte c(m_registre);
    RegistreBase::Transaction t(*m_base);
    SupprimerSection(cle);
    if (!OuvrirSection(cle, true))
        return;
    for (qsizetype i = 0; i < liste.size(); ++i)
        m_registre.WriteString(QString::number(i), liste[i]);
    t.valider();
}

QString TContexte::SectionFenetre(const QString& nomFenetre) {
    return (QStringLiteral("Settings\\") + nomFenetre).left(255);
}

QString TContexte::SectionPostIt(const QString& nomPostIt) {
    return SectionFenetre(QStringLiteral("Form_PostIt")) + u'\\' + LettresSeules(nomPostIt);
}

void TContexte::RestaurerFenetre(const QString& section, EtatFenetre& e) {
    e.Left = LireEntier(section, QStringLiteral("Left"), e.Left);
    e.Top = LireEntier(section, QStringLiteral("Top"), e.Top);
    if (e.Redimensionnable) {
        e.Height = LireEntier(section, QStringLiteral("Height"), e.Height);
        e.Width = LireEntier(section, QStringLiteral("Width"), e.Width);
    }
    if (e.StyleNormal)
        e.WindowState = LireEntier(section, QStringLiteral("WindowState"), e.WindowState);
}

void TContexte::SauverFenetre(const QString& section, const EtatFenetre& e) {
    if (e.WindowState == 0) {
        RegistreBase::Transaction t(*m_base);
        EcrireEntier(section, QStringLiteral("Left"), e.Left);
        EcrireEntier(section, QStringLiteral("Top"), e.Top);
        EcrireEntier(section, QStringLiteral("Height"), e.Height);
        EcrireEntier(section, QStringLiteral("Width"), e.Width);
        EcrireEntier(section, QStringLiteral("Visible"), e.Visible ? 1 : 0);
        EcrireEntier(section, QStringLiteral("WindowState"), 0);
        t.valider();
    } else if (e.WindowState == 2) {
        EcrireEntier(section, QStringLiteral("WindowState"), 2);
    }
}

void TContexte::ExporterCle(Racine racine, const QString& cheminCle, const QString& fichier) {
    QString cheminExport = cheminCle;
    if (cheminExport != QStringLiteral("\\") && cheminExport.endsWith(u'\\'))
        cheminExport.chop(1);
    TRegistre reg(*m_base);
    reg.RootKey = racine;
    const QString absolu = cheminExport.startsWith(u'\\') ? cheminExport : u'\\' + cheminExport;
    if (!reg.KeyExists(absolu))
        return;

    QList<QByteArray> lignes{"REGEDIT4"};
    // Depth first: a key's section, then each sub-key's tree, sub-keys in enumeration order.
    std::function<void(const QString&, const QString&)> section = [&](const QString& abs,
                                                                      const QString& affiche) {
        if (!reg.OpenKey(abs, false))
            return;
        lignes << QByteArray() << regedit4::ligneCle(racine, affiche);
        const qint64 id = *m_base->trouverCle(racine, abs);
        for (const auto& v : m_base->valeurs(id))
            lignes << regedit4::lignesValeur(v);
        const QStringList enfants = reg.GetKeyNames();
        reg.CloseKey();
        for (const QString& e : enfants)
            section(sousCle(abs, e), sousCle(affiche, e));
    };
    section(absolu, cheminExport);
    lignes << QByteArray();

    const QString dossier = QFileInfo(fichier).path();
    if (!dossier.isEmpty() && dossier != QStringLiteral("."))
        CreerDossiers(dossier);
    // Passwords travel in it, scrambled but not secret: readable by its owner only.
    ecrireFichiersAtomiques({{fichier, joindreLignes(lignes)}});
}

void TContexte::SupprimerCle(const QString& cheminCle) {
    TRegistre reg(*m_base);
    reg.RootKey = Racine::CurrentUser;
    if (!reg.DeleteKey(cheminCle.startsWith(u'\\') ? cheminCle : u'\\' + cheminCle))
        afficher(QStringLiteral("Erreur d'ouverture de clé"));
}

void TContexte::ImporterFichier(const QString& fichier) {
    if (!QFileInfo::exists(fichier))
        return;
    ImporterLignes(lireLignes(fichier));
}

void TContexte::RemplacerCle(const QString& cheminCle, const QString& fichier) {
    if (!QFileInfo(fichier).isFile())
        throw EEntreeSortie(QStringLiteral("Le fichier %1 est introuvable.").arg(fichier));
    const regedit4::Analyse a = regedit4::analyser(lireLignes(fichier));
    if (!a.estRegedit4)
        throw EEntreeSortie(
            QStringLiteral("Le fichier %1 n'est pas une sauvegarde de Bavardin : sa première ligne n'est pas "
                           "REGEDIT4.")
                .arg(fichier));
    if (!a.instructions.empty() && std::holds_alternative<regedit4::EcrireValeur>(a.instructions.front()))
        throw EEntreeSortie(
            QStringLiteral("Le fichier %1 est invalide : une valeur y précède toute clé.").arg(fichier));
    bool cleAbsente = false;
    {
        // The old tree goes only with the new one in: a failure on the way keeps it whole.
        RegistreBase::Transaction t(*m_base);
        TRegistre reg(*m_base);
        reg.RootKey = Racine::CurrentUser;
        cleAbsente = !reg.DeleteKey(cheminCle.startsWith(u'\\') ? cheminCle : u'\\' + cheminCle);
        ImporterLignes(a);
        t.valider();
    }
    if (cleAbsente)
        afficher(QStringLiteral("Erreur d'ouverture de clé"));
}

void TContexte::ImporterLignes(const QList<QByteArray>& lignes) {
    const regedit4::Analyse a = regedit4::analyser(lignes);
    if (a.estRegedit4)
        ImporterLignes(a);
}

void TContexte::ImporterLignes(const regedit4::Analyse& a) {
    TRegistre reg(*m_base);
    RegistreBase::Transaction t(*m_base);
    for (const auto& i : a.instructions) {
        if (const auto* o = std::get_if<regedit4::OuvrirCle>(&i)) {
            reg.CloseKey();
            reg.RootKey = o->racine;
            reg.OpenKey(o->chemin.startsWith(u'\\') ? o->chemin : u'\\' + o->chemin, true);
        } else {
            const auto& v = std::get<regedit4::EcrireValeur>(i);
            reg.ecrire(v.nom, v.type, v.donnees);
        }
    }
    t.valider();
}

void TContexte::EnregistrerAnomalie(const QString& dossier, const QString& origine, const QString& operation,
                                    const QString& message) {
    const QString chemin = AvecBarreFichier(dossier) + QStringLiteral("Anomalies.log");
    QList<QByteArray> lignes = lireLignes(chemin);
    const QDateTime maintenant = QDateTime::currentDateTime();
    // Built by concatenation: a "%1" inside a message must stay as it is.
    lignes << cp1252::encode(DateCourte(maintenant.date()) + QStringLiteral(" à ") +
                             HeureLongue(maintenant.time()))
           << QByteArray(59, '*')
           << cp1252::encode(origine.leftJustified(20) + QStringLiteral(" : ") + operation.leftJustified(20) +
                             QStringLiteral(" - ") + message)
           << QByteArray();
    ecrireFichierAtomique(chemin, joindreLignes(lignes));
}
