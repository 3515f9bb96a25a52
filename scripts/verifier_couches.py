#!/usr/bin/env python3
"""Checks the layers of the source tree from its include lines.

- Folders include downwards only: core <- shell/base <- subsystems <- shell (the program's top)
  and the programs; subsystems may use one another as long as no cycle appears; nothing outside
  tests/, bench/ and fuzz/ includes from them.
- Widget-free files (listed by the build) include no Qt Widgets header and no project header
  that is not widget-free itself.
- Only the program's top (shell/, not shell/base/) and its tests include shell/U_Principale.h.
"""

import argparse
import os
import re
import sys

RANGS = {"core": 0, "shell/base": 1, "shell": 3, "quit_tool": 3, "regtool": 3, "updater": 3}
SOUS_SYSTEMES = ("messaging", "preferences", "mail", "scheduler", "directory", "accessories", "othello")
for s in SOUS_SYSTEMES:
    RANGS[s] = 2
LIBRES = ("tests", "bench", "fuzz", "resources")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def dossier(chemin):
    """The layer folder of a file: the longest known prefix."""
    parties = chemin.split("/")
    for n in range(len(parties) - 1, 0, -1):
        d = "/".join(parties[:n])
        if d in RANGS or d in LIBRES:
            return d
    return parties[0]


def sources(racine):
    for base, dirs, fichiers in os.walk(racine):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for f in fichiers:
            if f.endswith((".h", ".cpp")):
                chemin = os.path.relpath(os.path.join(base, f), racine)
                yield chemin.replace(os.sep, "/")


def cycles(aretes):
    """The first cycle found in a graph of folders, as a list, or None."""
    etat = {}

    def visiter(n, pile):
        etat[n] = 1
        pile.append(n)
        for m in sorted(aretes.get(n, ())):
            if etat.get(m) == 1:
                return pile[pile.index(m):] + [m]
            if m not in etat:
                c = visiter(m, pile)
                if c:
                    return c
        pile.pop()
        etat[n] = 2
        return None

    for n in sorted(aretes):
        if n not in etat:
            c = visiter(n, [])
            if c:
                return c
    return None


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--racine", required=True)
    p.add_argument("--sans-widgets", required=True, help="file listing the widget-free sources")
    p.add_argument("--qt-widgets", required=True, help="include folders of Qt Widgets (;-separated)")
    a = p.parse_args()

    with open(a.sans_widgets) as f:
        sans_widgets = {l.strip() for l in f if l.strip()}
    entetes_widgets = set()
    for d in a.qt_widgets.split(";"):
        if os.path.basename(d.rstrip("/")) == "QtWidgets" and os.path.isdir(d):
            entetes_widgets.update(os.listdir(d))

    fautes = []
    aretes = {}
    for chemin in sources(a.racine):
        with open(os.path.join(a.racine, chemin), encoding="utf-8") as f:
            texte = f.read()
        ici = dossier(chemin)
        for genre, nom in INCLUDE.findall(texte):
            if genre == "<":
                if chemin in sans_widgets and (nom.startswith("QtWidgets/") or nom in entetes_widgets):
                    fautes.append(f"{chemin}: widget-free, includes <{nom}>")
                continue
            la = dossier(nom)
            if chemin in sans_widgets and nom.endswith(".h") and nom not in sans_widgets:
                fautes.append(f"{chemin}: widget-free, includes {nom}, which is not")
            if nom == "shell/U_Principale.h" and not (ici == "shell" or chemin.startswith("tests/shell/")):
                fautes.append(f"{chemin}: only the program's top includes {nom}")
            if ici in LIBRES or la == ici:
                continue
            if la in LIBRES:
                fautes.append(f"{chemin}: includes {nom} from {la}/")
            elif ici in RANGS and la in RANGS:
                if RANGS[la] > RANGS[ici] or (RANGS[la] == RANGS[ici] and RANGS[ici] != 2):
                    fautes.append(f"{chemin}: {ici}/ includes {nom} from {la}/, which is not below it")
                elif RANGS[la] == RANGS[ici] == 2:
                    aretes.setdefault(ici, set()).add(la)
            else:
                fautes.append(f"{chemin}: include {nom} of an unknown folder")
    c = cycles(aretes)
    if c:
        fautes.append("subsystems include one another in a cycle: " + " -> ".join(c))
    for faute in fautes:
        print(faute)
    if fautes:
        print(f"{len(fautes)} layer fault(s)")
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
