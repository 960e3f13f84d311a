/*
 * Works the screen editor page as a user would, over a temporary folder with real files: a test
 * writes .cfg and .bmp files, opens the page, uses its controls by object name and compares the
 * saved bytes or the preview's pixels. "sbNovo" starts a new screen and "sbEdit" opens the chosen
 * one; both enable the rows, and "sbSalvar" writes the file and shuts them again. Files that a
 * test wants in the lists are written before open(). Some tests pass the result on to ScreenSet,
 * ScreenRenderer or FontCache, to check that the editor and the terminal side agree.
 */
#include "gui/configuration/MessageTab.h"

#include "gui/ApplyLanguage.h"
#include "language/LanguageFiles.h"
#include "platform/Win1252.h"
#include "screens/BitmapCommand.h"
#include "screens/EditorPreview.h"
#include "screens/FontCache.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"
#include "settings/SettingsFile.h"
#include "support/ModalAnswer.h"
#include "support/TempFolder.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <tuple>

namespace {

constexpr QRgb Olive = EditorPreview::Olive;
// A QRgb carries its alpha in the top byte, and the preview's pixels are opaque, so the constant
// needs the leading FF to compare equal.
constexpr QRgb Black = 0xFF000000u;

class MessageTabTest : public ::testing::Test {
protected:
    // The folder is made before any test writes into it or opens the page over it.
    MessageTabTest() { QDir().mkpath(QString::fromStdString(folder.file("Telas"))); }
    void write(const std::string& name, const std::string& bytes) {
        folder.write("Telas/" + name, bytes);
    }
    std::string read(const std::string& name) { return folder.read("Telas/" + name); }
    bool exists(const std::string& name) {
        return QFile::exists(QString::fromStdString(folder.file("Telas/" + name)));
    }
    void open() {
        tab = std::make_unique<MessageTab>(folder.path(), nullptr);
        tab->show();
    }
    // findChild gives null both for an unknown name and for a child of another type, so the name
    // is reported here, where it is still known.
    template <typename T> T* find(const QString& name) {
        T* found = tab->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QLineEdit* text(int row) { return find<QLineEdit>("edTexto" + QString::number(row)); }
    // The line edit inside a spin box, so that tests can read and set its text as it stands:
    // box("edX", 1) is the editor of "edX1".
    QLineEdit* box(const char* kind, int row) {
        return find<QAbstractSpinBox>(kind + QString::number(row))->findChild<QLineEdit*>();
    }
    void click(const char* button) { find<QToolButton>(button)->click(); }
    // Sends a real click to the item's place in the list, so the page's click handling also runs
    // for an item that is already current. The name must match exactly one item; if it does not,
    // the assertion leaves this helper but not the calling test.
    void choose(const char* listName, const QString& name) {
        auto* list = find<QListWidget>(listName);
        const auto items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.front()).center());
    }
    QImage preview() { return find<QLabel>("IMG_FULL")->pixmap().toImage(); }
    // The preview draws each terminal dot as 3 by 3 pixels after a margin, and the + 1 picks the
    // middle one: dot (2, 0) is read at Left + 7, Top + 1.
    QRgb dot(int x, int y) {
        return preview().pixel(EditorPreview::Left + 3 * x + 1, EditorPreview::Top + 3 * y + 1);
    }
    // Samples one pixel for each of the 128 by 64 dots, so a screen of one colour gives 8192. The
    // picture is fetched once, before the loops.
    int count(QRgb colour) {
        const QImage full = preview();
        int n = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                n += full.pixel(9 + 3 * x, 10 + 3 * y) == colour ? 1 : 0;
            }
        }
        return n;
    }

    // Declared before tab, so it is destroyed after it: the page still has its folder while it is
    // being taken down.
    TempFolder folder;
    std::unique_ptr<MessageTab> tab;
};

// Numbers 0 and 1 are taken, even by empty files, so the new screen becomes number 2.
TEST_F(MessageTabTest, NewInvertedScreenIsSavedAsTheFirstFreeStandbyFile) {
    write("Tela_Grafica_0.cfg", "");
    write("Tela_Grafica_1.cfg", "");
    open();
    QSignalSpy refresh(tab.get(), &MessageTab::RefreshRequested);
    EXPECT_FALSE(tab->HasUnsavedChanges());
    EXPECT_FALSE(text(0)->isEnabled());
    click("sbNovo");
    EXPECT_TRUE(tab->HasUnsavedChanges());
    EXPECT_TRUE(text(0)->isEnabled());
    EXPECT_FALSE(tab->EditMode);
    QTest::keyClicks(text(0), "NOT");
    text(3)->setText(QString::fromUtf8("Preço"));
    find<QCheckBox>("cbTelaInvertida")->click();
    click("sbSalvar");
    // Just the two rows with text are listed in MSG and get a section, with the row number in two
    // digits. The file is Windows-1252: the ç is the single byte E7, and Len=5 counts "Preço" as
    // five characters. The other values are the defaults of untouched boxes.
    EXPECT_EQ(read("Tela_Grafica_2.cfg"), "[Arquivo Base]\r\nInvertido=1\r\n"
                                          "MSG=[00,NOT];[03,Pre\xe7o];\r\n\r\n"
                                          "[Texto0]\r\nLen=3\r\nX=1\r\nY=1\r\nSize=10\r\n"
                                          "Style=0\r\nFonte=Arial\r\n\r\n"
                                          "[Texto3]\r\nLen=5\r\nX=1\r\nY=1\r\nSize=10\r\n"
                                          "Style=0\r\nFonte=Arial\r\n\r\n");
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_FALSE(tab->HasUnsavedChanges());
    EXPECT_FALSE(text(0)->isEnabled());
    EXPECT_FALSE(find<QSlider>("TrackBar1")->isVisible());
    EXPECT_EQ(find<QListWidget>("flbArquivoCFG")->count(), 3) << "the list is read again";
}

// A standby screen's schedule: shown as the file holds it, typed into while editing, marked
// where the server would not understand it, saved as typed and read back the same.
TEST_F(MessageTabTest, StandbyScheduleIsEditedSavedAndReadBack) {
    // De, Ate and Dias are left out, so that the test sees both boxes filled from the file and
    // boxes left empty.
    write("Tela_Grafica_3.cfg", "[Arquivo Base]\r\nMSG=[00,CAFE];\r\n[Texto0]\r\nX=5\r\n"
                                "[Agenda]\r\nInicio=07:00\r\nFim=10:00\r\n");
    open();
    choose("flbArquivoCFG", "Tela_Grafica_3.cfg");
    auto* inicio = find<QLineEdit>("edInicio");
    auto* dias = find<QLineEdit>("edDias");
    auto* warning = find<QLabel>("lbAgendaAviso");
    EXPECT_EQ(inicio->text(), "07:00");
    EXPECT_EQ(find<QLineEdit>("edFim")->text(), "10:00");
    EXPECT_EQ(dias->text(), "");
    EXPECT_FALSE(inicio->isEnabled()) << "shown, not typed into, until Editar";
    // isVisibleTo asks whether the label would show together with the page, so the answer does not
    // depend on whether the page itself is on screen.
    EXPECT_FALSE(warning->isVisibleTo(tab.get()));
    click("sbEdit");
    ASSERT_TRUE(dias->isEnabled());
    dias->setFocus();
    dias->insert(QString::fromUtf8("sáb")); // QTest types ASCII keys only
    QTest::keyClicks(dias, ",feriado");
    EXPECT_TRUE(warning->isVisibleTo(tab.get())) << "a day the server does not know";
    EXPECT_TRUE(dias->styleSheet().contains(QLatin1String("red")));
    EXPECT_FALSE(inicio->styleSheet().contains(QLatin1String("red")));
    // Eight backspaces take away ",feriado", comma included, and leave "sáb".
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(dias, Qt::Key_Backspace);
    }
    QTest::keyClicks(dias, ",dom");
    EXPECT_FALSE(warning->isVisibleTo(tab.get()));
    EXPECT_EQ(dias->styleSheet(), "");
    QTest::keyClicks(find<QLineEdit>("edAte"), "24/12");
    click("sbSalvar");
    const std::string saved = read("Tela_Grafica_3.cfg");
    // The literal is split after \xE1 because the b that follows is a hex digit too and would be
    // read into the escape. The box for De is empty, and no key is written for it: Ate comes
    // directly after the heading.
    EXPECT_NE(saved.find("[Agenda]\r\nAte=24/12\r\nDias=s\xE1"
                         "b,dom\r\nInicio=07:00\r\n"
                         "Fim=10:00\r\n\r\n"),
              std::string::npos)
        << saved;
    EXPECT_FALSE(dias->isEnabled());

    // The click loads the file afresh, so the checks below see what was stored and not what was
    // left in the boxes.
    choose("flbArquivoCFG", "Tela_Grafica_3.cfg");
    EXPECT_EQ(dias->text(), QString::fromUtf8("sáb,dom")) << "read back as typed";
    EXPECT_EQ(find<QLineEdit>("edAte")->text(), "24/12");
    EXPECT_EQ(find<QLineEdit>("edDe")->text(), "");
    click("sbNovo");
    EXPECT_EQ(dias->text(), "") << "a new screen starts with no schedule";
    EXPECT_TRUE(dias->isEnabled());
}

// The server reads no schedule of an answer screen: its boxes stay shut while it is edited,
// and what they show is saved as it stands.
TEST_F(MessageTabTest, AnswerScreenKeepsItsScheduleBoxesShut) {
    write("Localizado.cfg", "[Arquivo Base]\r\nMSG=[00,a];\r\n[Texto0]\r\n"
                            "[Agenda]\r\nDias=6\r\n");
    open();
    choose("flbArquivoCFG", "Localizado.cfg");
    click("sbEdit");
    EXPECT_TRUE(text(0)->isEnabled());
    EXPECT_FALSE(find<QLineEdit>("edDias")->isEnabled());
    click("sbSalvar");
    EXPECT_NE(read("Localizado.cfg").find("[Agenda]\r\nDias=6\r\n"), std::string::npos);
}

// With no row filled and nothing inverted, the file is left with its heading and a blank line: no
// MSG, no Invertido and no row sections.
TEST_F(MessageTabTest, SaveWithNoTextWritesNoMsg) {
    open();
    click("sbNovo");
    click("sbSalvar");
    EXPECT_EQ(read("Tela_Grafica_0.cfg"), "[Arquivo Base]\r\n\r\n");
}

TEST_F(MessageTabTest, EditedAnswerScreenKeepsOnlyTheRowsWithText) {
    write("Localizado.cfg", "[Arquivo Base]\r\nMSG=[00,a];[01,b];[02,c];[03,d];[04,e];\r\n"
                            "[Texto0]\r\nX=2\r\nY=1\r\n[Texto1]\r\n[Texto2]\r\n[Texto3]\r\n"
                            "[Texto4]\r\n[Texto7]\r\nX=9\r\n");
    open();
    {
        // The answer has to be set up before the click, because the message box holds the click
        // until it is closed. Leaving the block ends the helper before the next steps.
        ModalAnswer answer = ModalAnswer::press(QMessageBox::Ok);
        click("sbEdit");
        EXPECT_EQ(answer.count(), 1);
        EXPECT_EQ(answer.title(), "Aviso");
        EXPECT_EQ(answer.text(), "Selecione o arquivo CFG que deseja editar.");
    }
    choose("flbArquivoCFG", "Localizado.cfg");
    EXPECT_EQ(text(4)->text(), "e");
    EXPECT_EQ(box("edX", 1)->text(), "42") << "the editor's own default";
    // Rows 1 to 4 give no Y of their own, so each takes the one before it plus 1: 2, 3, 4 and 5.
    // That is why row 4 is saved below with Y=5, next to the default X of 42.
    EXPECT_EQ(box("edY", 1)->text(), "2") << "the running default after row 0's Y 1";
    EXPECT_EQ(find<QLabel>("lbVisualizacao")->text(), QString::fromUtf8("Visualização:"));
    EXPECT_FALSE(text(0)->isEnabled());
    click("sbEdit");
    EXPECT_TRUE(tab->EditMode);
    EXPECT_TRUE(text(0)->isEnabled());
    EXPECT_EQ(find<QLabel>("lbVisualizacao")->text(), "Campo selecionado 0");
    click("sbSalvar");
    const std::string saved = read("Localizado.cfg");
    EXPECT_NE(saved.find("MSG=[00,a];[01,b];[02,c];[03,d];[04,e];\r\n"), std::string::npos);
    EXPECT_NE(saved.find("[Texto4]\r\nLen=1\r\nX=42\r\nY=5\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("[Texto7]"), std::string::npos) << "a row without text is not saved";
    EXPECT_FALSE(tab->EditMode);
    EXPECT_FALSE(exists("Tela_Grafica_0.cfg")) << "editing replaces the chosen file";
}

TEST_F(MessageTabTest, RemovingTheBackgroundDeletesArquivoAndReloads) {
    write("Fundo.bmp", "");
    // Arquivo holds a full Windows path in other letter case, while the list shows bare file
    // names: the last part of the path is what must match "Fundo.bmp".
    write("a.cfg", "[Arquivo Base]\r\nArquivo=C:\\Prog\\Telas\\FUNDO.bmp\r\nMSG=[00,A];\r\n");
    open();
    auto* label = find<QLabel>("lbDeletePlano");
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(exists("a.cfg")) << "nothing chosen: nothing happens";
    choose("flbArquivoCFG", "a.cfg");
    auto* pictures = find<QListWidget>("flbArquivoBMP");
    ASSERT_NE(pictures->currentItem(), nullptr) << "the file's picture is chosen, any case";
    EXPECT_EQ(pictures->currentItem()->text(), "Fundo.bmp");
    QTest::mouseClick(label, Qt::LeftButton);
    // Just the Arquivo line goes. The rest of the file is kept byte for byte, and no [Texto0]
    // section is added as a save would do.
    EXPECT_EQ(read("a.cfg"), "[Arquivo Base]\r\nMSG=[00,A];\r\n");
    EXPECT_EQ(pictures->currentItem(), nullptr);
    EXPECT_EQ(text(0)->text(), "A");
}

TEST_F(MessageTabTest, DeletingTheLastScreenFileEmptiesTheSetUntilTheRefresh) {
    ScreenSet set;
    Settings settings;
    settings.Linguagem = 9;
    std::tie(settings.FoundScreenFile, settings.NotFoundScreenFile) =
        settings::AnswerScreenFiles(9);
    // The first load finds no screens and writes the two answer files; the second one, after the
    // standby file is added, counts all three.
    set.LoadScreenSet(folder.path(), settings);
    write("Tela_Grafica_0.cfg", "[Arquivo Base]\r\nMSG=[00,x];\r\n");
    set.LoadScreenSet(folder.path(), settings);
    ASSERT_EQ(set.count(), 3);
    open();
    // Joins the page to the set by hand: the page reports that the last screen file is gone, and
    // whoever holds the set must empty it.
    QObject::connect(tab.get(), &MessageTab::ScreenFilesEmptied, [&] { set.Empty(); });
    auto* list = find<QListWidget>("flbArquivoCFG");
    choose("flbArquivoCFG", "Localizado.cfg");
    {
        ModalAnswer answer = ModalAnswer::press(QMessageBox::No);
        click("sbExcluir");
        EXPECT_EQ(answer.text(), "Excluir Localizado.cfg?");
        EXPECT_EQ(answer.title(), "Excluir");
    }
    EXPECT_EQ(list->count(), 3);
    // All three files are selected, and the one answer given below covers them all: a single
    // question, not one per file.
    list->selectAll();
    {
        ModalAnswer answer = ModalAnswer::press(QMessageBox::Yes);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(answer.count(), 1);
    }
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(set.count(), 0) << "terminals get no screen now";
    // Loading again writes the two answer screens anew but not the deleted standby screen, hence 2
    // and not 3.
    set.LoadScreenSet(folder.path(), settings);
    EXPECT_EQ(set.count(), 2);
    EXPECT_TRUE(exists("Localizado.cfg") && exists("Nao_Localizado.cfg"));
}

TEST_F(MessageTabTest, PreviewOfTheEdgeCases) {
    open();
    click("sbNovo");
    // A new screen does not draw the preview by itself; "sbLimparCampo" below causes the first
    // redraw, and the empty screen then turns from white to olive.
    EXPECT_EQ(count(0xFFFFFFFFu), 128 * 64) << "white until the first redraw";
    click("sbLimparCampo");
    EXPECT_EQ(count(Olive), 128 * 64);
    EXPECT_EQ(preview().pixel(3, 3), 0xFFFFFFFFu) << "the margin stays white";
    find<QCheckBox>("cbTelaInvertida")->click();
    EXPECT_EQ(count(Black), 128 * 64);
    // Back to the normal colours, so that the letters counted next are black on olive.
    find<QCheckBox>("cbTelaInvertida")->click();

    find<QComboBox>("cbEstilo0")->setCurrentIndex(1);
    text(0)->setText("ABC");
    QTest::keyClick(text(0), Qt::Key_Return);
    // Kept for the check after inverting: the same dots must then be olive, so the number has to
    // be equal.
    const int letters = count(Black);
    EXPECT_GT(letters, 40);
    // The letters start at the default position 1, 1, so a wrong offset, scale or font size would
    // put black dots outside these 40 by 16 dots.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (dot(x, y) == Black) {
                ASSERT_TRUE(x < 40 && y < 16) << "ABC stays in the corner: " << x << "," << y;
            }
        }
    }
    find<QCheckBox>("cbTelaInvertida")->click();
    EXPECT_EQ(count(Olive), letters) << "letters olive on black";
    EXPECT_EQ(tab->CurrentRow, 1) << "Enter in a row with text moves on";
}

TEST_F(MessageTabTest, EnterAndTrackBarsMoveTheCurrentRow) {
    open();
    auto* across = find<QSlider>("TrackBar1");
    auto* down = find<QSlider>("TrackBar2");
    across->setValue(30);
    EXPECT_EQ(across->value(), 0) << "nothing edited: the trackbar snaps back";
    click("sbNovo");
    text(9)->setText("x");
    // Makes row 9 the current one without a click, so that Enter is tested at the point where the
    // row number wraps round.
    tab->EditSelectClick(9);
    QTest::keyClick(text(9), Qt::Key_Return);
    EXPECT_EQ(tab->CurrentRow, 0) << "row 0 after row 9";
    QTest::keyClick(text(0), Qt::Key_Return);
    EXPECT_EQ(tab->CurrentRow, 0) << "Enter in an empty box only redraws";

    QTest::mouseClick(text(3), Qt::LeftButton);
    EXPECT_EQ(tab->CurrentRow, 3);
    // TrackBar1 sets X and TrackBar2 sets Y of the current row, here row 3, since it was clicked
    // last.
    across->setValue(30);
    down->setValue(20);
    EXPECT_EQ(box("edY", 3)->text(), "20");
    EXPECT_EQ(box("edX", 3)->text(), "30");
    // The arrow decides the direction, not the bar that has the focus: Right raises X from 30 to
    // 31, and Down on the same bar raises Y from 20 to 21. PageDown on the other bar changes
    // nothing.
    QTest::keyClick(across, Qt::Key_Right);
    QTest::keyClick(across, Qt::Key_Down);
    QTest::keyClick(down, Qt::Key_PageDown);
    EXPECT_EQ(box("edX", 3)->text(), "31");
    EXPECT_EQ(box("edY", 3)->text(), "21") << "other keys do nothing";
    // Row 0 keeps its default, which shows that the bars move the current row alone.
    EXPECT_EQ(box("edY", 0)->text(), "1");
}

TEST_F(MessageTabTest, NewPictureIsOpenedInTheImageEditor) {
    write("Tela1.bmp", "");
    open();
    std::string opened;
    // The opener is replaced, so the test starts no real program and can see which path would be
    // opened. Tela1.bmp exists, so the new picture is Tela2.bmp.
    tab->SetPictureOpener([&](const std::string& path) {
        opened = path;
        return true;
    });
    click("sbMSPaint");
    EXPECT_EQ(opened, folder.file("Telas/Tela2.bmp"));
    EXPECT_EQ(find<QListWidget>("flbArquivoBMP")->count(), 2);
    // An opener that returns false stands for a computer with no image editor. The picture is
    // created before that is known, so it stays in the list.
    tab->SetPictureOpener([](const std::string&) { return false; });
    {
        ModalAnswer answer = ModalAnswer::press(QMessageBox::Ok);
        click("sbMSPaint");
        EXPECT_EQ(answer.text(), QString::fromUtf8("A imagem foi criada, mas nenhum editor de "
                                                   "imagens foi encontrado para abri-la."));
    }
    EXPECT_EQ(find<QListWidget>("flbArquivoBMP")->count(), 3) << "the picture is there";
    // A folder that does not exist makes the creation itself fail, which has its own message. The
    // old page is replaced here by one built over that path.
    tab = std::make_unique<MessageTab>(folder.path() + "Nowhere/", nullptr);
    ModalAnswer answer = ModalAnswer::press(QMessageBox::Ok);
    click("sbMSPaint");
    EXPECT_EQ(answer.text(), QString::fromUtf8("Não foi possível criar o arquivo."));
}

TEST_F(MessageTabTest, MenuFitsTheListAndCloseAsksToSave) {
    open();
    auto* menuOwner = tab.get();
    // The handler is called directly with the list that the mouse would be over; it decides which
    // menu entries show. The menu itself is not opened, because isVisible on an action reads the
    // entry's own flag.
    tab->flbArquivoCFGMouseMove(find<QListWidget>("flbArquivoBMP"));
    EXPECT_FALSE(menuOwner->findChild<QAction*>("ExcluirArquivoCFG1")->isVisible());
    EXPECT_FALSE(menuOwner->findChild<QAction*>("CriarCFGpadro1")->isVisible());
    EXPECT_TRUE(menuOwner->findChild<QAction*>("ExcluirArquivoBMP1")->isVisible());
    tab->flbArquivoCFGMouseMove(find<QListWidget>("flbArquivoCFG"));
    EXPECT_TRUE(menuOwner->findChild<QAction*>("CriarCFGpadro1")->isVisible());
    menuOwner->findChild<QAction*>("CriarCFGpadro1")->trigger();
    EXPECT_TRUE(exists("Localizado.cfg") && exists("Nao_Localizado.cfg"));
    EXPECT_EQ(find<QListWidget>("flbArquivoCFG")->count(), 2);

    // The window asks its close question while the page has something to save, and saves
    // the page through its hook.
    EXPECT_FALSE(tab->HasUnsavedChanges());
    click("sbNovo");
    text(0)->setText("kept");
    EXPECT_TRUE(tab->HasUnsavedChanges());
    // Called without a click on "sbSalvar": Save must write the file and clear the unsaved state
    // on its own.
    tab->Save();
    EXPECT_FALSE(tab->HasUnsavedChanges());
    EXPECT_NE(read("Tela_Grafica_0.cfg").find("MSG=[00,kept];"), std::string::npos);
}

// Choosing a file with the keyboard loads it as a click does, so "Salvar" never writes the
// rows of one file into another.
TEST_F(MessageTabTest, KeyboardChoiceLoadsTheFileBeforeItCanBeSaved) {
    write("Tela_Grafica_1.cfg", "[Arquivo Base]\r\nMSG=[00,um];\r\n[Texto0]\r\nX=5\r\n");
    write("Tela_Grafica_2.cfg", "[Arquivo Base]\r\nMSG=[00,dois];\r\n[Texto0]\r\nX=9\r\n");
    open();
    auto* list = find<QListWidget>("flbArquivoCFG");
    choose("flbArquivoCFG", "Tela_Grafica_1.cfg");
    EXPECT_EQ(text(0)->text(), "um");
    // The Down key changes the choice with no mouse event at all, so the rows can follow it only
    // if the page also listens to changes of the current item.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentItem()->text(), "Tela_Grafica_2.cfg");
    EXPECT_EQ(text(0)->text(), "dois");
    EXPECT_EQ(box("edX", 0)->text(), "9");
    click("sbEdit");
    click("sbSalvar");
    EXPECT_NE(read("Tela_Grafica_2.cfg").find("MSG=[00,dois];"), std::string::npos);
    EXPECT_NE(read("Tela_Grafica_2.cfg").find("X=9"), std::string::npos);
    // Compared as a whole: the first file had been loaded but not edited, so not one byte of it
    // may change.
    EXPECT_EQ(read("Tela_Grafica_1.cfg"), "[Arquivo Base]\r\nMSG=[00,um];\r\n[Texto0]\r\nX=5\r\n");

    // A click on the file already chosen loads it again: the rows leave the editing state.
    click("sbEdit");
    text(0)->setText("changed");
    // The item is already current, so the choice does not change here, and it is the click that
    // must load the file again and drop "changed".
    choose("flbArquivoCFG", "Tela_Grafica_2.cfg");
    EXPECT_EQ(text(0)->text(), "dois");
    EXPECT_FALSE(text(0)->isEnabled());
}

TEST_F(MessageTabTest, KeyboardChoiceOfAPictureIsWhatThePreviewShowsAndSaveWrites) {
    // Both pictures have the terminal's size, so each pixel is one dot: the black one must turn
    // all 8192 dots black, the white one all olive.
    QImage black(128, 64, QImage::Format_RGB32);
    black.fill(Qt::black);
    ASSERT_TRUE(black.save(QString::fromStdString(folder.file("Telas/A.bmp")), "BMP"));
    QImage white(128, 64, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(QString::fromStdString(folder.file("Telas/B.bmp")), "BMP"));
    open();
    click("sbNovo");
    choose("flbArquivoBMP", "A.bmp");
    EXPECT_EQ(count(Black), 128 * 64);
    QTest::keyClick(find<QListWidget>("flbArquivoBMP"), Qt::Key_Down);
    EXPECT_EQ(count(Olive), 128 * 64) << "the preview shows B.bmp";
    click("sbSalvar");
    EXPECT_NE(read("Tela_Grafica_0.cfg").find("B.bmp"), std::string::npos);
}

// A value in quotes is read without one pair of them, and saved so that it reads the same.
TEST_F(MessageTabTest, LoadAndSaveWithNoEditKeepsWhatTheReaderSees) {
    // The stored font has two pairs of quotes. Reading takes one off, which leaves "Liberation
    // Sans" with one pair in the box, and saving puts one back. The quotes in MSG are inside the
    // value and count as text, hence Len=3.
    const std::string file = "[Arquivo Base]\r\nMSG=[00,\"x\"];\r\n\r\n"
                             "[Texto0]\r\nLen=3\r\nX=1\r\nY=1\r\nSize=10\r\nStyle=0\r\n"
                             "Fonte=\"\"Liberation Sans\"\"\r\n\r\n";
    write("Tela_Grafica_0.cfg", file);
    open();
    // The second round reads what the first one saved, so a pair of quotes lost or added at each
    // save would show.
    for (int round = 0; round < 2; ++round) {
        choose("flbArquivoCFG", "Tela_Grafica_0.cfg");
        EXPECT_EQ(find<QComboBox>("cbFonte0")->currentText(), "\"Liberation Sans\"");
        click("sbEdit");
        click("sbSalvar");
        EXPECT_EQ(read("Tela_Grafica_0.cfg"), file) << "round " << round;
    }
}

// The style lists take no typed text: a style is one of the four items, or none.
TEST_F(MessageTabTest, StyleListTakesNoTypedText) {
    open();
    click("sbNovo");
    text(0)->setText("x");
    auto* style = find<QComboBox>("cbEstilo0");
    // An editable combo box would by default add the typed word as a fifth item on Return, and the
    // file would then get Style=4.
    QTest::keyClicks(style, "Sublinhado");
    QTest::keyClick(style, Qt::Key_Return);
    EXPECT_EQ(style->count(), 4);
    click("sbSalvar");
    const std::string saved = read("Tela_Grafica_0.cfg");
    EXPECT_EQ(saved.find("Style=4"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Style=0"), std::string::npos) << saved;
}

// The number boxes run to 130 (X) and 100 (size): three digits show whole.
TEST_F(MessageTabTest, NumberBoxesShowThreeDigits) {
    open();
    click("sbNovo");
    // The same text goes into all three boxes, even the size box, which stops at 100: what is
    // measured is the room for three digits, not the range.
    for (const char* kind : {"edX", "edY", "edTamanho"}) {
        QLineEdit* edit = box(kind, 0);
        edit->setText("130");
        const int room = edit->contentsRect().width() - 4; // a line edit's margins
        EXPECT_GE(room, edit->fontMetrics().horizontalAdvance("130")) << kind;
    }
}

// The font box offers the faces under the names the renderer draws them by, so the saved
// Fonte draws the chosen face on the preview and the terminal alike.
TEST_F(MessageTabTest, FontBoxOffersNamesThatDrawTheirFace) {
    open();
    auto* fonts = find<QComboBox>("cbFonte0");
    ASSERT_GT(fonts->count(), 0);
    FontCache cache;
    for (int i = 0; i < fonts->count(); ++i) {
        const QString name = fonts->itemText(i);
        // Qt adds the foundry in square brackets when several fonts share a family name; such a
        // label is not a plain family name.
        EXPECT_FALSE(name.contains(QLatin1Char('['))) << name.toStdString();
        // The name goes through Windows-1252, as it does in a saved file, and the renderer's cache
        // must give back the same family. A substitute face or a lost character would make the two
        // differ.
        EXPECT_EQ(cache.Family(win1252::fromUnicode(name)), name) << name.toStdString();
    }
}

// The buttons of the page are captioned from their hints in the language in force, and no
// heading of the rows runs into the next one.
TEST_F(MessageTabTest, ButtonsSpeakTheLanguageAndHeadingsStayApart) {
    // The language files must exist before a language is loaded or applied from the same folder.
    language::CreateLanguageFolder(folder.path());
    MessageTables tables;
    language::LoadLanguage(folder.path(), 11, tables);
    open();
    QWidget window;
    // The entries are looked up under the window's object name, so a bare widget with the name of
    // the configuration window gets that window's texts.
    window.setObjectName(QStringLiteral("fmConfiguracao"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tab.get());
    gui::ApplyLanguage(window, folder.path(), 11);
    const std::pair<const char*, const char*> captions[] = {
        {"sbNovo", "Nuevo"},       {"sbEdit", "Editar"},       {"sbSalvar", "Guardar"},
        {"sbExcluir", "Eliminar"}, {"sbFonte", "Caja Fuente"}, {"sbLimparCampo", "Borrar Textos"},
    };
    for (const auto& [name, caption] : captions) {
        EXPECT_EQ(find<QToolButton>(name)->text(), QString::fromUtf8(caption)) << name;
    }
    window.resize(1024, 768);
    window.show();
    // The layout places the headings while events are handled; positions read before that would
    // not be the final ones.
    QApplication::processEvents();
    const char* headings[] = {"lbTexto", "lbX", "lbY", "lbTamanho", "lbFonte", "lbEstilo"};
    for (std::size_t i = 0; i + 1 < std::size(headings); ++i) {
        auto* label = find<QLabel>(headings[i]);
        auto* next = find<QLabel>(headings[i + 1]);
        // Measured from the text and not from the label's width, because a text may be longer than
        // the label that holds it. Six headings give five pairs of neighbours.
        const int textEnd = label->x() + label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_LT(textEnd, next->x()) << headings[i] << " runs into " << headings[i + 1];
    }
    // The layout made the window the parent of the page. Without this the window, a local, would
    // delete the page at the end of the test, and the fixture's unique_ptr would delete it a
    // second time.
    tab->setParent(nullptr);
}

// The editor composing a screen over a background, next to the same screen as a terminal
// receives it. With PLINVARD_SCREENSHOTS set to a folder, both are saved there as PNG.
TEST_F(MessageTabTest, PreviewLooksLikeTheTerminal) {
    QImage picture(128, 64, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 44; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            if ((x + y) % 6 < 3) {
                picture.setPixel(x, y, Black);
            }
        }
    }
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.file("Telas/Fundo.bmp")), "BMP"));
    open();
    click("sbNovo");
    choose("flbArquivoBMP", "Fundo.bmp");
    text(0)->setText("Caf\xc3\xa9 coado");
    find<QComboBox>("cbEstilo0")->setCurrentIndex(1);
    text(1)->setText("R$ 12,90");
    box("edY", 1)->setText("20");
    box("edX", 1)->setText("30");
    box("edTamanho", 1)->setText("14");
    click("sbSalvar");

    ScreenSet set;
    Settings settings;
    std::tie(settings.FoundScreenFile, settings.NotFoundScreenFile) =
        settings::AnswerScreenFiles(9);
    set.LoadScreenSet(folder.path(), settings);
    // Loading writes the two answer screens, so the saved standby screen is the third entry, index
    // 2.
    ASSERT_EQ(set.count(), 3);
    ScreenRenderer renderer;
    screens::BitmapBuffer buffer{};
    ASSERT_EQ(renderer.RenderScreen(set, 2, set.entry(2).MSG, buffer), 1053);
    QImage terminal(384, 192, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // After the 25 header bytes come 8 bands of 128 bytes. Each byte holds 8 dots of one
            // column, with the lowest bit on top. Dot (30, 20) is in byte 25 + 128 * 2 + 30 = 311,
            // bit 4.
            const auto byte = static_cast<unsigned char>(buffer[25 + 128 * (y / 8) + x]);
            const bool lit = (byte >> (y % 8)) & 1;
            ASSERT_EQ(dot(x, y) == Black, lit) << x << "," << y;
            for (int d = 0; d < 9; ++d) {
                terminal.setPixel(3 * x + d % 3, 3 * y + d / 3, lit ? Black : Olive);
            }
        }
    }
    if (const QByteArray out = qgetenv("PLINVARD_SCREENSHOTS"); !out.isEmpty()) {
        // Loads the saved screen into the page again, so that the picture of the editor shows the
        // file as stored, next to what the terminal gets.
        choose("flbArquivoCFG", "Tela_Grafica_0.cfg");
        EXPECT_TRUE(tab->grab().save(out + "/editor-tab.png"));
        EXPECT_TRUE(terminal.save(out + "/terminal-screen.png"));
    }
}

} // namespace
