// The formatting toolbar of a composer: font, colour and size boxes, bold, italic and underline,
// the three alignments and the two link buttons. It applies its tools to its composer and follows
// the composer's selection.
#pragma once

#include <QToolBar>

class QButtonGroup;
class QTextCharFormat;
class QComboBox;
class QSpinBox;
class QToolButton;
class TRichEditWithLinks;

class TBarreFormat final : public QToolBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBarreFormat)

public:
    // Names of the toolbar and of its controls (the language files' keys), in toolbar order.
    struct Noms {
        const char* barre;
        const char* police;
        const char* couleur;
        const char* taille;
        const char* gras;
        const char* italique;
        const char* souligne;
        const char* gauche;
        const char* centre;
        const char* droite;
        const char* lien;
        const char* sansLien;
    };
    TBarreFormat(TRichEditWithLinks& composeur, const Noms& noms, QWidget* parent = nullptr);

    // Courier New, black, no style, size 10, left aligned: the composer's format when emptied.
    static void Reinitialiser(TRichEditWithLinks& composeur);
    // The toolbar shows the format at the composer's cursor.
    void suivre();

signals:
    // A link button: mark (true) or unmark (false) the selections.
    void lienDemande(bool lien);

private:
    void appliquer(const QTextCharFormat& format);

    TRichEditWithLinks& m_composeur;
    QComboBox* m_police = nullptr;
    QComboBox* m_couleur = nullptr;
    QSpinBox* m_taille = nullptr;
    QToolButton* m_gras = nullptr;
    QToolButton* m_italique = nullptr;
    QToolButton* m_souligne = nullptr;
    QButtonGroup* m_alignement = nullptr;
};
