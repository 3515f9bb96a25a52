// The about box: the program's name, version and memory, and the machine examination run by a
// worker thread whose report fills the memo and can be saved to a text file. The window refuses
// to close while the examination runs; destroyed meanwhile, it stops the worker and waits for
// it a bounded time. Closing it frees it.
#pragma once

#include "accessories/RapportMachine.h"
#include "shell/base/UFormBavardin.h"

#include <memory>

class IPrincipale;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TSysInfoThread;

class TForm_aide final : public TForm_Bavardin {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_aide)

public:
    explicit TForm_aide(IPrincipale& principale, QWidget* parent = nullptr);
    ~TForm_aide() override;

    bool examenEnCours() const { return m_enCours; }
    // Saves the memo's lines to the file and keeps its folder as RepertoireInformationsSysteme;
    // a write error goes to the general error report and changes nothing.
    void Exporter(const QString& fichier);
    // Opens the save dialog ("Exporter").
    void EncartaButton_ExporterClick();

    // The part of the examination that belongs to the user-interface thread: what the screens
    // and the platform say, copied for the worker.
    static EntreeExamen EntreeInterface();
    // The worker's report, shown under the header.
    void AfficherRapport(const QStringList& rapport);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void demarrerExamen();
    void examenTermine();

    IPrincipale& m_principale;
    std::unique_ptr<TSysInfoThread> m_fil;
    bool m_enCours = false;
    bool m_demarre = false;
    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_exporter = nullptr;
    QPushButton* m_ok = nullptr;
};

// The name the main window knows it by.
using TForm_Apropos = TForm_aide;
