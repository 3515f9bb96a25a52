// A post-it: a small borderless yellow window holding rich text, named by the user. Its text
// is saved to its file and its place to the settings whenever it goes, changed or not.
#pragma once

#include "shell/base/UFormBavardin.h"

#include <QPoint>
#include <memory>

class QLabel;
class QMenu;
class QPrinter;
class QTextEdit;

class TForm_PostIt final : public TForm_Bavardin {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_PostIt)

public:
    explicit TForm_PostIt(const QString& nom, QWidget* parent = nullptr);
    // Saves the place and, unless the text could not be read and was left alone, the text.
    ~TForm_PostIt() override;

    const QString& nom() const { return m_nom; }
    QTextEdit* editeur() const { return m_editeur; }
    // Whether the text file could not be read; it is then kept as it is unless the user writes.
    bool texteIllisible() const { return m_illisible; }

    // The context menu's commands.
    void Ouvrir();
    void Exporter();
    void Imprimer();
    void SupprimerPostIt();

protected:
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    // What a press on a part of the frame moves or resizes.
    enum class Prise { Aucune, Deplacer, Coin, Droite, Bas, Gauche, Haut };
    QWidget* bande(const char* nom, const QColor& couleur, Prise prise);
    void charger();
    void enregistrer();
    void appliquer(Prise prise, QPoint delta);

    QString m_nom;
    QString m_fichier;
    QTextEdit* m_editeur = nullptr;
    QLabel* m_titre = nullptr;
    QMenu* m_menu = nullptr;
    bool m_illisible = false;
    Prise m_prise = Prise::Aucune;
    QPoint m_point;
    std::unique_ptr<QPrinter> m_imprimante;
};
