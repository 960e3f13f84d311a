#pragma once

#include "language/MessageTables.h"
#include "screens/EditorRows.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class EditorPreview;
class EditorRowsPanel;
class PreviewPane;
class SchedulePanel;
class QCheckBox;
class QLabel;
class QListWidget;
class QSlider;
class QToolButton;
class ScreenFileLists;

// The "Mensagem" page of the configuration window, the screen editor: its buttons and the
// commands on the files of "Telas", over four parts: the rows (EditorRowsPanel), the file
// lists (ScreenFileLists), the preview (PreviewPane) and a standby screen's schedule
// (SchedulePanel). The rules (reading, writing,
// drawing the preview) live in the screens library; this page shows them and forwards the
// user's commands.
class MessageTab : public QWidget {
    Q_OBJECT

public:
    MessageTab(const std::string& programFolder, QWidget* parent = nullptr);
    ~MessageTab() override;

    // Hooks of the window that hosts the page.
    bool HasUnsavedChanges() const; // "Salvar" is enabled
    void Save() { sbSalvarClick(); }
    // The lists read again; the window does this each time it is activated.
    void RefreshFileLists();
    // The language in force: its message texts, and the answer-screen names and language
    // that "Criar CFG padrão" writes.
    void LanguageChanged(int languageCode, const MessageTables& tables);
    // Opens a new picture in the desktop's image editor; replaceable for tests.
    void SetPictureOpener(std::function<bool(const std::string&)> opener);

    std::uint8_t CurrentRow = 0;
    bool Updating = false;
    bool EditMode = false;

    // Handlers, named as the window's events.
    void GeraImagem();
    void EditSelectClick(int row);
    void CamposKeyPress(int row);
    void TrackBar1Change(QSlider* moved);
    void sbFonteClick();
    void sbLimparCampoClick();
    void flbArquivoCFGClick();
    void flbArquivoBMPClick();
    void sbNovoClick();
    void sbEditClick();
    void sbSalvarClick();
    void sbExcluirClick();
    void ExcluirArquivoBMP1Click();
    void CriarCFGpadro1Click();
    void lbDeletePlanoClick();
    void sbMSPaintClick();
    void flbArquivoCFGMouseMove(QListWidget* list);

signals:
    // A save changed the screen files: the main window's refresh command should run.
    void RefreshRequested();
    // The last .cfg file was deleted: the server's screen set should be emptied.
    void ScreenFilesEmptied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildButtons();
    QWidget* BuildScreenOptions();
    void ConnectParts();
    void ResetRows(bool fill);
    void PutRows(const screens::editor::EditorRows& rows);
    screens::editor::EditorScreen ScreenFromRows() const;
    void ShowPreview();
    void ClearPictures();
    bool Ask(int caption, int text, const QString& name);
    void Warn(int text);
    QString Text(const std::string& bytes) const;

    std::string screenFolder_;
    int languageCode_ = 9;
    MessageTables tables_;
    std::function<bool(const std::string&)> openPicture_;
    std::unique_ptr<EditorPreview> preview_;

    EditorRowsPanel* rows_ = nullptr;
    PreviewPane* previewPane_ = nullptr;
    SchedulePanel* schedule_ = nullptr;
    ScreenFileLists* files_ = nullptr;
    QWidget* pnButtons = nullptr;
    QToolButton* sbNovo = nullptr;
    QToolButton* sbEdit = nullptr;
    QToolButton* sbSalvar = nullptr;
    QToolButton* sbExcluir = nullptr;
    QToolButton* sbFonte = nullptr;
    QToolButton* sbMSPaint = nullptr;
    QToolButton* sbLimparCampo = nullptr;
    QCheckBox* cbTelaInvertida = nullptr;
    QLabel* lbDeletePlano = nullptr;
};
