// The machine examination of the about box: twelve sections read from /proc, /sys, uname, Qt and
// the libraries we link, and the report's text. Every source is optional and every section is
// always there. Nothing here resolves a name, starts a program or queries a file system that
// could hang (network and FUSE mounts are listed, never asked).
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The section titles, in the report's order.
inline constexpr std::array<const char*, 12> kTitresSections = {
    "Workstation", "Operating System", "CPU",     "Memory",  "Display", "Advanced Power Management",
    "Media",       "Network",          "Devices", "Engines", "DirectX", "Drives"};

struct SectionRapport {
    QString titre;
    QStringList lignes;
};

// What only the user-interface thread can read (the screens), gathered there before the start.
struct EcranInfo {
    QString nom, fabricant, modele;
    QRect geometrie;
    int profondeur = 0;
    double frequence = 0;
    double dpi = 0;
    double echelle = 1;
};
struct EntreeExamen {
    QString plateforme;
    QList<EcranInfo> ecrans;
    // Where /proc, /sys and /etc are read from ("" for the machine's own; tests use a folder).
    QString racine;
    // Whether the network interfaces and the mounted drives are asked of the system (off for
    // tests that feed their own tree).
    bool systemeReel = true;
};

// Collects the twelve sections in order; stops early (fewer sections) when interrompre says so.
QList<SectionRapport> ExaminerMachine(const EntreeExamen& entree,
                                      const std::function<bool()>& interrompre = {});

// The report as the examination writes it: its banner line, then per section an empty line, the
// title, as many dashes as the title has characters, and the section's lines.
QStringList TexteRapport(const QList<SectionRapport>& sections);
// What the about box shows: an empty line, "Informations Bavardin", 11 dashes, then the report
// without its banner line.
QStringList LignesAffichees(const QStringList& rapport);
// The saved file: every line followed by CR LF, in Windows-1252.
QByteArray TexteFichier(const QStringList& lignes);

// Kilobytes as "4,194,304 KB", with the locale's thousands separator (a bare C locale gets French).
QString FormatKo(qint64 ko, const QLocale& locale = QLocale());

// Physical memory in kilobytes from /proc/meminfo (under racine); 0 for what it does not say.
struct EtatMemoire {
    qint64 totalKo = 0;
    qint64 disponibleKo = 0;
};
EtatMemoire LireEtatMemoire(const QString& racine = {});

// The readers of the system's own text files (they come from outside: fuzzed).
struct InfoProcesseur {
    QString modele, fabricant, cache;
    int processeurs = 0; // logical processors
    int coeurs = 0;      // cores per package, 0 unknown
    int boitiers = 0;    // distinct physical ids, 0 unknown
    double mhz = 0;
    QStringList drapeaux;
};
InfoProcesseur AnalyserCpuinfo(QByteArrayView texte);
// "Name: value kB" lines: the values in kilobytes, by name.
QMap<QString, qint64> AnalyserMeminfo(QByteArrayView texte);
struct PointMontage {
    QString peripherique, dossier, type;
};
// /proc/self/mounts, with its octal escapes ("\040" for a space) undone.
QList<PointMontage> AnalyserMontages(QByteArrayView texte);
enum class GenreMontage { Local, NonInterroge, Systeme };
// Local disks are asked for their sizes; network, FUSE and automount points only listed (asking
// them can hang); kernel pseudo file systems left out.
GenreMontage GenreDe(const PointMontage& m);
// KEY=value lines of os-release, quotes removed.
QMap<QString, QString> AnalyserOsRelease(QByteArrayView texte);
