/*
 * Builds a plain-text machine report from Linux pseudo-files under /proc and /sys, each read
 * beneath the root path given in EntreeExamen. ExaminerMachine runs the Collecteur's section
 * methods in the order of kTitresSections and checks the interruption callback before each one.
 * TexteRapport and LignesAffichees turn the sections into lines, and TexteFichier encodes them as
 * Windows-1252 with CRLF endings. Calls that describe only the running system (host name, uname,
 * network interfaces, free disk space) are made only when systemeReel is set. The parsers for
 * cpuinfo, meminfo, mounts and os-release take text directly, so they can be fed any content.
 */
#include "accessories/RapportMachine.h"

#include "core/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSet>
#include <QStorageInfo>
#include <QSysInfo>
#include <gnu/libc-version.h>
#include <sqlite3.h>
#include <sys/utsname.h>

namespace {

// /proc and /sys files are small; the cap keeps a strange one from costing memory.
constexpr qint64 kTailleMax = 4 * 1024 * 1024;

// A missing or unreadable file yields an empty array, which every caller treats as no data;
// reading stops after kTailleMax bytes.
QByteArray lire(const QString& chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(kTailleMax);
}

// One-line attribute files of /sys, trimmed.
QString ligne(const QString& chemin) {
    return QString::fromUtf8(lire(chemin)).trimmed();
}

// Symlinked entries such as those of /sys/class are listed too; names come sorted, and a missing
// folder gives none.
QStringList entrees(const QString& dossier) {
    return QDir(dossier).entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

// The name a /sys link points at ("driver" -> ".../i915" gives "i915").
QString cibleLien(const QString& lien) {
    // symLinkTarget gives the resolved absolute path, or an empty string when the path is not a
    // link.
    const QString cible = QFileInfo(lien).symLinkTarget();
    return cible.isEmpty() ? QString() : QFileInfo(cible).fileName();
}

// Empty values are dropped, so a section leaves out what it could not read instead of showing a
// bare "Key: ".
void ajouter(QStringList& l, const char* cle, const QString& valeur) {
    if (!valeur.isEmpty())
        l << QLatin1String(cle) + QLatin1String(": ") + valeur;
}

// For example, {"A", "", "B"} gives "A B"; when all parts are empty the result is empty, which
// ajouter then skips.
QString joindreNonVides(const QStringList& parties) {
    QStringList r;
    for (const QString& p : parties)
        if (!p.isEmpty())
            r << p;
    return r.join(u' ');
}

// Holds a reference to the entry, so it must not outlive it; every path it reads is the entry's
// root followed by an absolute system path.
struct Collecteur {
    const EntreeExamen& e;
    QString chemin(const char* relatif) const { return e.racine + QLatin1String(relatif); }
    QString chemin(const QString& relatif) const { return e.racine + relatif; }

    QStringList posteDeTravail() const {
        QStringList l;
        // The host name comes from the running system, not from the root, so it is left out
        // otherwise.
        if (e.systemeReel)
            ajouter(l, "Machine", QSysInfo::machineHostName());
        ajouter(l, "User", qEnvironmentVariable("USER"));
        const QString dmi = QStringLiteral("/sys/class/dmi/id/");
        ajouter(l, "System",
                joindreNonVides({ligne(chemin(dmi + "sys_vendor")), ligne(chemin(dmi + "product_name")),
                                 ligne(chemin(dmi + "product_version"))}));
        ajouter(l, "Mainboard",
                joindreNonVides({ligne(chemin(dmi + "board_vendor")), ligne(chemin(dmi + "board_name"))}));
        ajouter(l, "BIOS",
                joindreNonVides({ligne(chemin(dmi + "bios_vendor")), ligne(chemin(dmi + "bios_version")),
                                 ligne(chemin(dmi + "bios_date"))}));
        bool ok = false;
        // /proc/uptime starts with the seconds as a decimal, such as "93784.52 ..."; only that
        // first field is read.
        const double secondes =
            QString::fromLatin1(lire(chemin("/proc/uptime"))).section(u' ', 0, 0).toDouble(&ok);
        // The bound keeps the conversion to qint64 in range. For example, 93784 s gives 1 day,
        // hours 93784/3600 = 26 mod 24 = 2, minutes 3 and seconds 4, shown as "1 days 02:03:04".
        if (ok && secondes >= 0 && secondes < 1e10) {
            const qint64 s = qint64(secondes);
            ajouter(l, "Up time",
                    QStringLiteral("%1 days %2:%3:%4")
                        .arg(s / 86400)
                        .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
                        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(s % 60, 2, 10, QLatin1Char('0')));
        }
        return l;
    }

    QStringList systeme() const {
        QStringList l;
        const auto os = AnalyserOsRelease(lire(chemin("/etc/os-release")));
        // PRETTY_NAME is preferred and NAME is the fallback; with neither, the line is dropped.
        ajouter(l, "Name", os.value(QStringLiteral("PRETTY_NAME"), os.value(QStringLiteral("NAME"))));
        // uname describes the running kernel, so under another root the release is read from that
        // root's /proc instead.
        if (e.systemeReel) {
            utsname u{};
            if (::uname(&u) == 0) {
                ajouter(l, "Kernel", QString::fromUtf8(u.sysname) + u' ' + QString::fromUtf8(u.release));
                ajouter(l, "Build", QString::fromUtf8(u.version));
                ajouter(l, "Architecture", QString::fromUtf8(u.machine));
            }
        } else {
            ajouter(l, "Kernel", ligne(chemin("/proc/sys/kernel/osrelease")));
        }
        ajouter(l, "Desktop", qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
        ajouter(l, "Session", qEnvironmentVariable("XDG_SESSION_TYPE"));
        ajouter(l, "Language", qEnvironmentVariable("LANG"));
        return l;
    }

    QStringList processeur() const {
        QStringList l;
        const InfoProcesseur p = AnalyserCpuinfo(lire(chemin("/proc/cpuinfo")));
        ajouter(l, "CPU", p.modele);
        ajouter(l, "Vendor", p.fabricant);
        // A count of 0 means the field was absent, so its line is left out.
        if (p.processeurs > 0)
            ajouter(l, "Logical processors", QString::number(p.processeurs));
        if (p.boitiers > 0)
            ajouter(l, "Packages", QString::number(p.boitiers));
        if (p.coeurs > 0)
            ajouter(l, "Cores per package", QString::number(p.coeurs));
        if (p.mhz > 0)
            ajouter(l, "Frequency", QString::number(qRound(p.mhz)) + QLatin1String(" MHz"));
        bool ok = false;
        // cpuinfo_max_freq is in kHz, so dividing by 1000 gives MHz: 4200000 gives 4200 MHz.
        const qint64 max =
            ligne(chemin("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")).toLongLong(&ok);
        if (ok && max > 0)
            ajouter(l, "Maximum frequency", QString::number(max / 1000) + QLatin1String(" MHz"));
        ajouter(l, "Cache", p.cache);
        static const QStringList kNotables = {
            QStringLiteral("mmx"),     QStringLiteral("sse"),   QStringLiteral("sse2"),
            QStringLiteral("sse3"),    QStringLiteral("ssse3"), QStringLiteral("sse4_1"),
            QStringLiteral("sse4_2"),  QStringLiteral("avx"),   QStringLiteral("avx2"),
            QStringLiteral("avx512f"), QStringLiteral("aes"),   QStringLiteral("neon"),
            QStringLiteral("asimd"),   QStringLiteral("lm"),    QStringLiteral("vmx"),
            QStringLiteral("svm")};
        QStringList vues;
        // Features follow kNotables' order, and each appears only when cpuinfo's flag list holds
        // it as a whole word.
        for (const QString& n : kNotables)
            if (p.drapeaux.contains(n))
                vues << n;
        ajouter(l, "Features", vues.join(u' '));
        return l;
    }

    QStringList memoire() const {
        QStringList l;
        const auto m = AnalyserMeminfo(lire(chemin("/proc/meminfo")));
        // Each field that is present is shown through FormatKo in this order; absent ones are
        // skipped.
        const std::pair<const char*, const char*> kChamps[] = {{"MemTotal", "Physical memory"},
                                                               {"MemAvailable", "Available memory"},
                                                               {"MemFree", "Free memory"},
                                                               {"Buffers", "Buffers"},
                                                               {"Cached", "Cache"},
                                                               {"SwapTotal", "Swap"},
                                                               {"SwapFree", "Free swap"}};
        for (const auto& [champ, titre] : kChamps)
            if (m.contains(QLatin1String(champ)))
                ajouter(l, titre, FormatKo(m.value(QLatin1String(champ))));
        const qint64 total = m.value(QStringLiteral("MemTotal")),
                     dispo = m.value(QStringLiteral("MemAvailable"), -1);
        // The load is 100 minus the available percentage, with the division truncated: a total of
        // 8000000 and 2000000 available give 100 - 25 = 75%. Without MemAvailable, or when it
        // exceeds the total, the line is left out.
        if (total > 0 && dispo >= 0 && dispo <= total)
            ajouter(l, "Memory load", QString::number(100 - dispo * 100 / total) + u'%');
        return l;
    }

    QStringList affichage() const {
        QStringList l;
        ajouter(l, "Platform", e.plateforme);
        // The "none" line is written when no screen is given; otherwise screens are numbered from
        // 0.
        if (e.ecrans.isEmpty())
            l << QStringLiteral("Screen: none");
        int i = 0;
        for (const EcranInfo& s : e.ecrans) {
            l << QStringLiteral("Screen %1: %2")
                     .arg(i++)
                     .arg(joindreNonVides({s.nom, s.fabricant, s.modele}));
            l << QStringLiteral("  Resolution: %1 x %2 at %3, %4")
                     .arg(s.geometrie.width())
                     .arg(s.geometrie.height())
                     .arg(s.geometrie.x())
                     .arg(s.geometrie.y());
            if (s.profondeur > 0)
                l << QStringLiteral("  Colour depth: %1 bits").arg(s.profondeur);
            if (s.frequence > 0)
                l << QStringLiteral("  Refresh rate: %1 Hz").arg(qRound(s.frequence));
            if (s.dpi > 0)
                l << QStringLiteral("  Resolution: %1 dpi, scale %2").arg(qRound(s.dpi)).arg(s.echelle);
        }
        for (const QString& c : entrees(chemin("/sys/class/drm"))) {
            const QString base = chemin("/sys/class/drm/") + c;
            // Entries such as "card0" are adapters. Names with a dash, such as "card0-HDMI-A-1",
            // are connectors, whose status file reads something like "connected".
            if (c.startsWith(QLatin1String("card")) && !c.contains(u'-')) {
                ajouter(l, "Adapter",
                        joindreNonVides(
                            {c, ligne(base + "/device/vendor") + u':' + ligne(base + "/device/device"),
                             cibleLien(base + "/device/driver")}));
            } else if (c.contains(u'-')) {
                const QString etat = ligne(base + "/status");
                if (!etat.isEmpty())
                    ajouter(l, "Connector", c + QLatin1String(": ") + etat);
            }
        }
        return l;
    }

    QStringList energie() const {
        QStringList l;
        if (QFileInfo::exists(chemin("/sys/firmware/acpi")))
            l << QStringLiteral("ACPI: yes");
        // Records whether any supply reported the type Battery, so the "none" line appears only
        // when none did.
        bool batterie = false;
        for (const QString& n : entrees(chemin("/sys/class/power_supply"))) {
            const QString base = chemin("/sys/class/power_supply/") + n;
            const QString type = ligne(base + "/type");
            if (type == QLatin1String("Battery")) {
                batterie = true;
                // Yields lines such as "Battery BAT0: Discharging, 87%".
                l << QStringLiteral("Battery %1: %2, %3%")
                         .arg(n, ligne(base + "/status"), ligne(base + "/capacity"));
            } else if (type == QLatin1String("Mains")) {
                l << QStringLiteral("AC line %1: %2")
                         .arg(n, ligne(base + "/online") == QLatin1String("1") ? QStringLiteral("online")
                                                                               : QStringLiteral("offline"));
            }
        }
        if (!batterie)
            l << QStringLiteral("Battery: none");
        return l;
    }

    QStringList media() const {
        QStringList l;
        ajouter(l, "Sound system", ligne(chemin("/proc/asound/version")));
        // Each card takes two lines; the first reads " 0 [PCH            ]: HDA-Intel - HDA Intel PCH".
        for (const QByteArray& b : lire(chemin("/proc/asound/cards")).split('\n')) {
            const QString s = QString::fromUtf8(b);
            const qsizetype deuxPoints = s.indexOf(QLatin1String("]: "));
            // Only a card's first line starts with its index digit and holds "]: ", and the text
            // after that marker is the card's long name. deuxPoints > 0 is tested first, so the
            // trimmed string is never empty when front() is called.
            if (deuxPoints > 0 && s.trimmed().front().isDigit())
                ajouter(l, "Sound card", s.mid(deuxPoints + 3).trimmed());
        }
        for (const QString& v : entrees(chemin("/sys/class/video4linux")))
            ajouter(l, "Video capture", ligne(chemin("/sys/class/video4linux/") + v + "/name"));
        // The fallback line appears only when no sound version, sound card or capture device was
        // found.
        if (l.isEmpty())
            l << QStringLiteral("Sound card: none");
        return l;
    }

    QStringList reseau() const {
        QStringList l;
        // Interfaces belong to the running system, so the section stays empty otherwise.
        if (!e.systemeReel)
            return l;
        // Reads the kernel's interface table; no traffic, no name resolution.
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
            const auto f = i.flags();
            l << QStringLiteral("Interface %1: %2%3")
                     .arg(i.humanReadableName(),
                          f.testFlag(QNetworkInterface::IsUp) ? QStringLiteral("up") : QStringLiteral("down"),
                          f.testFlag(QNetworkInterface::IsLoopBack) ? QStringLiteral(", loopback")
                                                                    : QString());
            if (!i.hardwareAddress().isEmpty())
                l << QStringLiteral("  Hardware address: ") + i.hardwareAddress();
            if (i.maximumTransmissionUnit() > 0)
                l << QStringLiteral("  MTU: %1").arg(i.maximumTransmissionUnit());
            for (const QNetworkAddressEntry& a : i.addressEntries())
                l << QStringLiteral("  Address: %1/%2").arg(a.ip().toString()).arg(a.prefixLength());
        }
        return l;
    }

    QStringList peripheriques() const {
        QStringList l;
        const QString pci = chemin("/sys/bus/pci/devices/");
        for (const QString& d : entrees(pci)) {
            const QString b = pci + d;
            // Yields lines such as "PCI 0000:00:02.0: class 0x030000, 0x8086:0x9bc4, driver i915";
            // the lambda adds the driver part only when the link resolves.
            l << QStringLiteral("PCI %1: class %2, %3:%4%5")
                     .arg(d, ligne(b + "/class"), ligne(b + "/vendor"), ligne(b + "/device"), [&] {
                         const QString pilote = cibleLien(b + "/driver");
                         return pilote.isEmpty() ? QString() : QLatin1String(", driver ") + pilote;
                     }());
        }
        const QString usb = chemin("/sys/bus/usb/devices/");
        for (const QString& d : entrees(usb)) {
            const QString b = usb + d;
            const QString produit = ligne(b + "/product");
            // Names with a colon are a device's interfaces rather than devices, and entries
            // without a product file are skipped.
            if (!produit.isEmpty() && !d.contains(u':'))
                l << QStringLiteral("USB %1: %2")
                         .arg(d, joindreNonVides({ligne(b + "/manufacturer"), produit}));
        }
        for (const QByteArray& b : lire(chemin("/proc/bus/input/devices")).split('\n')) {
            // Each device block holds a line like N: Name="AT Translated Set 2 keyboard"; the
            // 8-byte prefix is cut off and the surrounding quotes are removed.
            if (b.startsWith("N: Name=")) {
                QString n = QString::fromUtf8(b.mid(8)).trimmed();
                if (n.size() >= 2 && n.startsWith(u'"') && n.endsWith(u'"'))
                    n = n.mid(1, n.size() - 2);
                ajouter(l, "Input", n);
            }
        }
        return l;
    }

    QStringList moteurs() const {
        QStringList l;
        // These are versions of the libraries this program runs with, read at run time rather than
        // from the root.
        ajouter(l, "SQLite", QString::fromLatin1(sqlite3_libversion()));
        ajouter(l, "Qt", QString::fromLatin1(qVersion()));
        ajouter(l, "C library", QStringLiteral("GNU libc ") + QString::fromLatin1(gnu_get_libc_version()));
        return l;
    }

    QStringList directX() const {
        // The first line is always present. Each distinct graphics driver then follows once, even
        // when several cards share it, with its module version when /sys/module gives one.
        QStringList l{QStringLiteral("DirectX: not available on this system")};
        QSet<QString> vus;
        for (const QString& c : entrees(chemin("/sys/class/drm"))) {
            if (!c.startsWith(QLatin1String("card")) || c.contains(u'-'))
                continue;
            const QString pilote = cibleLien(chemin("/sys/class/drm/") + c + "/device/driver");
            if (pilote.isEmpty() || vus.contains(pilote))
                continue;
            vus << pilote;
            const QString version = ligne(chemin("/sys/module/") + pilote + "/version");
            ajouter(l, "Graphics driver", joindreNonVides({pilote, version}));
        }
        const QByteArray nvidia = lire(chemin("/proc/driver/nvidia/version"));
        if (!nvidia.isEmpty())
            ajouter(l, "NVIDIA driver", QString::fromUtf8(nvidia.left(nvidia.indexOf('\n'))).simplified());
        return l;
    }

    QStringList lecteurs() const {
        QStringList l;
        QSet<QString> vus;
        // Mount points already listed are skipped, so the first entry for a folder wins; system
        // mounts are never listed.
        for (const PointMontage& m : AnalyserMontages(lire(chemin("/proc/self/mounts")))) {
            const GenreMontage g = GenreDe(m);
            if (g == GenreMontage::Systeme || vus.contains(m.dossier))
                continue;
            vus << m.dossier;
            QString t = QStringLiteral("%1 on %2 (%3)").arg(m.peripherique, m.dossier, m.type);
            // Network and user-space mounts get no size query. Local ones are measured only on the
            // running system, and only when QStorageInfo finds them valid and ready.
            if (g == GenreMontage::NonInterroge) {
                t += QLatin1String(": not examined");
            } else if (e.systemeReel) {
                const QStorageInfo s(m.dossier);
                if (s.isValid() && s.isReady())
                    t += QStringLiteral(": %1, %2 free")
                             .arg(FormatKo(s.bytesTotal() / 1024), FormatKo(s.bytesAvailable() / 1024));
            }
            l << t;
        }
        return l;
    }
};

} // namespace

// The step array takes its size from kTitresSections, so each title pairs with the step at the
// same index. The callback is checked before each section, and an interruption returns only the
// sections finished so far.
QList<SectionRapport> ExaminerMachine(const EntreeExamen& entree, const std::function<bool()>& interrompre) {
    const Collecteur c{entree};
    using Etape = QStringList (Collecteur::*)() const;
    static constexpr std::array<Etape, kTitresSections.size()> kEtapes = {
        &Collecteur::posteDeTravail, &Collecteur::systeme, &Collecteur::processeur, &Collecteur::memoire,
        &Collecteur::affichage,      &Collecteur::energie, &Collecteur::media,      &Collecteur::reseau,
        &Collecteur::peripheriques,  &Collecteur::moteurs, &Collecteur::directX,    &Collecteur::lecteurs};
    QList<SectionRapport> sections;
    for (size_t i = 0; i < kEtapes.size(); ++i) {
        if (interrompre && interrompre())
            break;
        sections.append({QLatin1String(kTitresSections[i]), (c.*kEtapes[i])()});
    }
    return sections;
}

// Each section becomes a blank line, its title, a row of dashes as long as the title, and then its
// lines.
QStringList TexteRapport(const QList<SectionRapport>& sections) {
    QStringList l{QStringLiteral("System Information Report")};
    for (const SectionRapport& s : sections) {
        l << QString() << s.titre << QString(s.titre.size(), u'-');
        l += s.lignes;
    }
    return l;
}

QStringList LignesAffichees(const QStringList& rapport) {
    // The report's first line, its fixed heading, is replaced by a blank line, the display heading
    // and 11 dashes; every other line is kept.
    QStringList l{QString(), QStringLiteral("Informations Bavardin"), QString(11, u'-')};
    l += rapport.mid(1);
    return l;
}

QByteArray TexteFichier(const QStringList& lignes) {
    QByteArray b;
    // Each line is encoded by cp1252::encode and ends with CRLF, the last one included.
    for (const QString& s : lignes)
        b += cp1252::encode(s) + "\r\n";
    return b;
}

QString FormatKo(qint64 ko, const QLocale& locale) {
    // The C locale is replaced by French formatting, and grouping is forced on: 16384000 gives "16
    // 384 000 KB" with no-break spaces.
    QLocale l = locale.language() == QLocale::C ? QLocale(QLocale::French, QLocale::France) : locale;
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    // French groups with U+202F, which Windows-1252 lacks: the no-break space it has reads the same.
    return l.toString(ko).replace(QChar(0x202F), QChar(0xA0)) + QLatin1String(" KB");
}

// Scans "key: value" lines, counting processor lines and counting the distinct physical ids as
// packages. For fields repeated per processor, the first value is kept, and keys cover both the
// x86 and the ARM spellings. Frequencies are clamped to 0..1e6 MHz and cores to 0..2^20. An
// unparsable value reads as 0, which lets a later line fill the field.
InfoProcesseur AnalyserCpuinfo(QByteArrayView texte) {
    InfoProcesseur p;
    QSet<QByteArray> boitiers;
    // fromRawData wraps the view without copying, so the viewed text must outlive the loop.
    for (const QByteArray& ligneBrute : QByteArray::fromRawData(texte.data(), texte.size()).split('\n')) {
        const qsizetype dp = ligneBrute.indexOf(':');
        if (dp < 0)
            continue;
        const QByteArray cle = ligneBrute.left(dp).trimmed();
        const QByteArray valeur = ligneBrute.mid(dp + 1).trimmed();
        if (cle == "processor")
            ++p.processeurs;
        else if ((cle == "model name" || cle == "Model" || cle == "cpu model") && p.modele.isEmpty())
            p.modele = QString::fromUtf8(valeur).simplified();
        else if ((cle == "vendor_id" || cle == "CPU implementer") && p.fabricant.isEmpty())
            p.fabricant = QString::fromUtf8(valeur).simplified();
        else if (cle == "cpu MHz" && p.mhz == 0)
            p.mhz = std::clamp(valeur.toDouble(), 0.0, 1e6);
        else if (cle == "cache size" && p.cache.isEmpty())
            p.cache = QString::fromUtf8(valeur).simplified();
        else if (cle == "cpu cores" && p.coeurs == 0)
            p.coeurs = std::clamp(valeur.toInt(), 0, 1 << 20);
        else if (cle == "physical id")
            boitiers.insert(valeur);
        else if ((cle == "flags" || cle == "Features") && p.drapeaux.isEmpty())
            p.drapeaux = QString::fromUtf8(valeur).split(u' ', Qt::SkipEmptyParts);
    }
    p.boitiers = int(boitiers.size());
    return p;
}

// MemAvailable is preferred and MemFree stands in when it is absent; a missing total reads as 0.
EtatMemoire LireEtatMemoire(const QString& racine) {
    const auto m = AnalyserMeminfo(lire(racine + QLatin1String("/proc/meminfo")));
    return {m.value(QStringLiteral("MemTotal")),
            m.value(QStringLiteral("MemAvailable"), m.value(QStringLiteral("MemFree")))};
}

QMap<QString, qint64> AnalyserMeminfo(QByteArrayView texte) {
    QMap<QString, qint64> m;
    for (const QByteArray& l : QByteArray::fromRawData(texte.data(), texte.size()).split('\n')) {
        const qsizetype dp = l.indexOf(':');
        // Lines without a colon, or with nothing before it, are skipped, a trailing kB unit is
        // removed, and values that are not non-negative integers are dropped. For example,
        // "MemTotal:  16384000 kB" maps MemTotal to 16384000.
        if (dp <= 0)
            continue;
        QByteArray v = l.mid(dp + 1).trimmed();
        if (v.endsWith("kB"))
            v = v.chopped(2).trimmed();
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (ok && n >= 0)
            m.insert(QString::fromLatin1(l.left(dp).trimmed()), n);
    }
    return m;
}

namespace {

// Undoes the octal escapes of the mounts file: a backslash followed by three octal digits becomes
// that byte, with the first digit 0-3 so the value fits a byte. For example, "\040" becomes a
// space, and any other backslash is kept as is.
QString sansEchappements(QByteArrayView champ) {
    QByteArray r;
    r.reserve(champ.size());
    for (qsizetype i = 0; i < champ.size(); ++i) {
        const char c = champ[i];
        if (c == '\\' && i + 3 < champ.size()) {
            const char a = champ[i + 1], b = champ[i + 2], d = champ[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                r += char((a - '0') * 64 + (b - '0') * 8 + (d - '0'));
                i += 3;
                continue;
            }
        }
        r += c;
    }
    return QString::fromUtf8(r);
}

} // namespace

QList<PointMontage> AnalyserMontages(QByteArrayView texte) {
    QList<PointMontage> l;
    for (const QByteArray& ligneBrute : QByteArray::fromRawData(texte.data(), texte.size()).split('\n')) {
        // Fields are split on single spaces and only the first three are used: device, mount point
        // and type. Lines with fewer fields, or with empty ones, are skipped.
        const QList<QByteArray> champs = ligneBrute.split(' ');
        if (champs.size() < 3 || champs[0].isEmpty() || champs[1].isEmpty() || champs[2].isEmpty())
            continue;
        l.append({sansEchappements(champs[0]), sansEchappements(champs[1]), sansEchappements(champs[2])});
    }
    return l;
}

GenreMontage GenreDe(const PointMontage& m) {
    static const QSet<QString> kLocaux = {
        QStringLiteral("ext2"),  QStringLiteral("ext3"),    QStringLiteral("ext4"),
        QStringLiteral("xfs"),   QStringLiteral("btrfs"),   QStringLiteral("vfat"),
        QStringLiteral("exfat"), QStringLiteral("ntfs"),    QStringLiteral("ntfs3"),
        QStringLiteral("f2fs"),  QStringLiteral("jfs"),     QStringLiteral("reiserfs"),
        QStringLiteral("hfs"),   QStringLiteral("hfsplus"), QStringLiteral("iso9660"),
        QStringLiteral("udf"),   QStringLiteral("zfs"),     QStringLiteral("overlay"),
        QStringLiteral("msdos"), QStringLiteral("bcachefs")};
    // Mount points that are not absolute paths count as system mounts.
    if (!m.dossier.startsWith(u'/'))
        return GenreMontage::Systeme;
    // Listed disk file systems are local. Of the rest, those with a device path, a host:share
    // source, or a network or FUSE type are not queried. Everything else, such as proc or tmpfs,
    // counts as system and is left out.
    if (kLocaux.contains(m.type))
        return GenreMontage::Local;
    // Anything backed by a device, a server or a user-space daemon is worth listing.
    if (m.peripherique.startsWith(u'/') || m.peripherique.contains(u':') ||
        m.type.startsWith(QLatin1String("fuse")) || m.type.startsWith(QLatin1String("nfs")) ||
        m.type == QLatin1String("cifs") || m.type.startsWith(QLatin1String("smb")) ||
        m.type == QLatin1String("autofs") || m.type == QLatin1String("9p"))
        return GenreMontage::NonInterroge;
    return GenreMontage::Systeme;
}

QMap<QString, QString> AnalyserOsRelease(QByteArrayView texte) {
    QMap<QString, QString> m;
    for (const QByteArray& l : QByteArray::fromRawData(texte.data(), texte.size()).split('\n')) {
        const qsizetype eg = l.indexOf('=');
        // Comment lines and lines with no key before "=" are skipped, and values lose one pair of
        // matching quotes: NAME="X Y" gives X Y. A later duplicate key replaces the earlier one.
        if (eg <= 0 || l.startsWith('#'))
            continue;
        QString v = QString::fromUtf8(l.mid(eg + 1)).trimmed();
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        const QString cle = QString::fromUtf8(l.left(eg)).trimmed();
        if (!cle.isEmpty())
            m.insert(cle, v);
    }
    return m;
}
