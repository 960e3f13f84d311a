#pragma once

#include "language/MessageTables.h"
#include "screens/EditorRows.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class EditorPreview;
class QAbstractSpinBox;
class QAction;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSlider;
class QToolButton;

// The "Mensagem" page of the configuration window: ten editor rows, the preview with its
// two trackbars, and the lists of background pictures and screen files of "Telas". The
// rules (reading, writing, the preview) live in the screens library; this page shows them
// and forwards the user's commands.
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
    // The question when the window closes: when "Salvar" is enabled, asks whether to save
    // and saves on Yes. True when it saved (the window then saves its settings too).
    bool AskSaveOnClose();
    // The panel of the page's buttons; the window may place it above its pages and show it
    // only while this page is active.
    QWidget* ButtonPanel() const;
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
    struct Row {
        QLabel* number = nullptr;
        QLineEdit* text = nullptr;
        QAbstractSpinBox* x = nullptr;
        QAbstractSpinBox* y = nullptr;
        QAbstractSpinBox* size = nullptr;
        QFontComboBox* font = nullptr;
        QComboBox* style = nullptr;
    };

    void BuildControls();
    void BuildEditorRows();
    void FreeEditorRows();
    void AttachRowEvents();
    void EnableRows(bool on);
    void ResetRows(bool fill);
    void PutRows(const screens::editor::EditorRows& rows);
    screens::editor::EditorScreen ScreenFromRows() const;
    void ShowRowLabel(int row, bool current);
    void ShowTrackBars(bool on);
    void ClearPictures();
    void ChooseNone();
    std::string ChosenCfgPath() const;
    std::string ChosenBmpPath() const;
    void ReadList(QListWidget* list, const char* extension);
    bool Ask(int caption, int text, const std::string& name);
    void Warn(int text);
    QString Text(const std::string& bytes) const;

    std::string screenFolder_;
    int languageCode_ = 9;
    MessageTables tables_;
    std::function<bool(const std::string&)> openPicture_;
    std::unique_ptr<EditorPreview> preview_;
    std::array<Row, screens::editor::RowCount> rows_{};
    bool rowEventsAttached_ = false;

    QWidget* pnButtons = nullptr;
    QToolButton* sbNovo = nullptr;
    QToolButton* sbEdit = nullptr;
    QToolButton* sbSalvar = nullptr;
    QToolButton* sbExcluir = nullptr;
    QToolButton* sbFonte = nullptr;
    QToolButton* sbMSPaint = nullptr;
    QToolButton* sbLimparCampo = nullptr;
    QLabel* lbVisualizacao = nullptr;
    QLabel* IMG_FULL = nullptr;
    QSlider* TrackBar1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QListWidget* flbArquivoBMP = nullptr;
    QListWidget* flbArquivoCFG = nullptr;
    QCheckBox* cbTelaInvertida = nullptr;
    QLabel* lbDeletePlano = nullptr;
    QMenu* pmExcluir = nullptr;
    QAction* ExcluirArquivoCFG1 = nullptr;
    QAction* CriarCFGpadro1 = nullptr;
    QAction* ExcluirArquivoBMP1 = nullptr;
};
