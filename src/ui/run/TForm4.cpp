#include "ui/run/TForm4.h"
#include "ui_TForm4.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <exception>

#include "platform/error.h"
#include "platform/files.h"
#include "run/pass_entry.h"
#include "run/run_control.h"
#include "scan/backup_paths.h"
#include "scan/tree_walk.h"
#include "sets/profile_file.h"
#include "ui/common/at_exit.h"
#include "ui/common/dialogs.h"
#include "ui/common/enter_presses.h"
#include "ui/common/error_guard.h"
#include "ui/common/event_pump.h"
#include "ui/common/font_rule.h"
#include "ui/common/path_text.h"
#include "ui/run/pending_list.h"
#include "ui/run/run_date.h"

namespace arvento::ui {

TForm4::TForm4(QWidget* owner, RunRequest request, RunState& state)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui_(std::make_unique<Ui::TForm4Form>())
    , request_(std::move(request))
    , state_(state)
    , locale_(QLocale::system())
{
    ui_->setupUi(this);
    setFixedSize(472, 412);
    locale_.setNumberOptions(QLocale::OmitGroupSeparator);

    pending_ = new PendingList(this);
    ui_->ListBox1->setModel(pending_);
    ui_->ListBox1->viewport()->installEventFilter(this);
    copyStep_ = std::make_unique<CopyStep>(static_cast<CopyView&>(*this), state_, GuiPump());

    connect(ui_->Button4, &QPushButton::clicked, this, Guarded(this, &TForm4::Button4Click));
    connect(ui_->Button1, &QPushButton::clicked, this, Guarded(this, &TForm4::Button1Click));
    connect(ui_->Button3, &QPushButton::clicked, this, Guarded(this, &TForm4::Button3Click));
    // Enter presses the focused button; none is a default button that Enter
    // would press from the file list.
    for (QPushButton* button : {ui_->Button4, ui_->Button1, ui_->Button3})
        PressWithEnter(button);

    Guard([this] { FormCreate(); });

    // Centred over its opener.
    if (owner)
        move(owner->frameGeometry().center() - rect().center());
}

TForm4::~TForm4() = default;

void TForm4::FormCreate()
{
    ApplyFontRule(this); // ui_->Label9 keeps its own font
    // Labels that size themselves to their text, now in the window's font.
    for (QLabel* label : {ui_->Label6, ui_->Label10, ui_->Label3, ui_->Label5, ui_->Label7, ui_->Label8, ui_->Label11})
        label->adjustSize();
    // A caption that grew with the font pushes its value to the right instead
    // of running under it; the pair after "Data to copy :" moves along.
    constexpr int gap = 6;
    const auto after = [](QLabel* caption) { return caption->geometry().right() + 1 + gap; };
    const int nameRight = ui_->Label9->geometry().right();
    if (after(ui_->Label6) > ui_->Label9->x())
        ui_->Label9->setGeometry(after(ui_->Label6), ui_->Label9->y(), nameRight + 1 - after(ui_->Label6),
                                 ui_->Label9->height());
    if (after(ui_->Label3) > ui_->Label4->x())
        ui_->Label4->move(after(ui_->Label3), ui_->Label4->y());
    if (after(ui_->Label7) > ui_->Label8->x()) {
        const int shift = after(ui_->Label7) - ui_->Label8->x();
        ui_->Label8->move(ui_->Label8->x() + shift, ui_->Label8->y());
        ui_->Label11->move(ui_->Label11->x() + shift, ui_->Label11->y());
        ui_->Label12->move(ui_->Label12->x() + shift, ui_->Label12->y());
    }
    if (after(ui_->Label11) > ui_->Label12->x())
        ui_->Label12->move(after(ui_->Label11), ui_->Label12->y());
    ui_->Label9->setText(request_.caption);
    setWindowTitle(request_.caption);
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The caption is the set name, also when that is empty; the toolkit would
    // hand a window manager the program's name for an empty title instead. A
    // blank reaches the window manager as it is and shows as nothing.
    if (windowTitle().isEmpty() && windowHandle())
        windowHandle()->setTitle(QStringLiteral(" "));
    if (!activated_) {
        activated_ = true;
        // Once the window has painted, so the list can be seen filling.
        QTimer::singleShot(0, this, [this] { Guard([this] { FormActivate(); }); });
    }
}

void TForm4::FormActivate()
{
    state_.bytesToCopy = 0;
    state_.totalBytes = 0;
    state_.bytesDone = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AtExit restore([this] {
        // Close and the normal cursor come back whatever happened.
        ui_->Button3->setEnabled(true);
        QApplication::restoreOverrideCursor();
    });
    ui_->Button3->setEnabled(false);
    ui_->ProgressBar2->setValue(0);

    platform::FileInfoReader files; // the walk goes directory by directory
    WalkFileList(
        request_.set,
        [this, &files](const std::string& path) {
            pending_->append(path);
            state_.bytesToCopy += static_cast<double>(files.read(path).size);
            // Formatted and shown once per turn of the event loop, not per file.
            countsChanged_ = true;
            ShowLater();
        },
        GuiPump(), &state_.stopRequested);
    pending_->publish();
    ShowCounts();

    state_.totalBytes = state_.bytesToCopy;
    if (!pending_->empty()) {
        ui_->Button1->setEnabled(false);
        ui_->Button4->setEnabled(true);
    } else {
        SetGrowingLabel(ui_->Label12, QStringLiteral("0"));
    }
    // Tests and tools can see when the listing is over.
    setProperty("listed", true);
}

void TForm4::Button4Click()
{
    // Start stays enabled after Stop/Pause while the pass finishes its file;
    // a press then must not begin a second pass inside the running one.
    if (passRunning_)
        return;
    state_.stopRequested = false;
    ui_->Button4->setEnabled(false);
    runStarted_ = true; // also when the check below refuses the run

    if (!EnoughFreeSpace(request_.set.destination, state_.bytesToCopy)) {
        MessageDlgPos(QStringLiteral("Not enough space on destionation drive !"), DlgType::Error, mbOK,
                      request_.messageOrigin.x() + 150, request_.messageOrigin.y() + 150);
        ui_->Button4->setEnabled(true);
        return;
    }
    StampDate();
    ui_->Button3->setEnabled(false);
    ui_->Button1->setEnabled(true);
    RunPass();
}

void TForm4::StampDate()
{
    if (request_.set.id.empty())
        throw Error("No backup set is selected");
    ProfileFile file(request_.setFile.path());
    WriteRunDate(file, request_.set.id, PathBytes(RunDateText(QDateTime::currentDateTime())));
    // Nothing is copied unless the stamp is on the disk.
    file.flush();
}

void TForm4::RunPass()
{
    passRunning_ = true;
    AtExit notRunning([this] { passRunning_ = false; });

    // What the pass learns about the folders (letter-case twins, names the
    // drive refuses) holds for every pass of this window.
    if (!passEntry_)
        passEntry_
            = std::make_unique<PassEntry>(BackupMapping(request_.set.source, request_.set.destination), *copyStep_);
    const int turns = pending_->count();
    std::exception_ptr failure;
    for (int turn = 0; turn < turns && !pending_->empty(); ++turn) {
        // Always the top entry.
        const QModelIndex top = pending_->index(0);
        ui_->ListBox1->setCurrentIndex(top);
        // Scrolled into view: the top entry is in view at the top. (scrollTo()
        // would lay out the whole list again for every entry.)
        ui_->ListBox1->verticalScrollBar()->setValue(0);
        const std::string source = pending_->entry(0);

        PassEntry::Result result;
        try {
            result = passEntry_->BackUp(source);
        } catch (...) {
            // Ends the pass; the entry stays at the top, unaccounted.
            failure = std::current_exception();
            break;
        }
        if (result.outcome == PassEntry::Outcome::DirectoryFailed) {
            ShowMessage(ShownPath("I can't create directory :" + result.directory + "\r\nProcess aborted !"));
            break;
        }
        emit fileDealtWith();

        // Unless the user picked another entry meanwhile.
        if (ui_->ListBox1->selectionModel()->isSelected(pending_->index(0)))
            pending_->removeFirst();
        ShowPendingCount();
        if (state_.stopRequested)
            break;
    }

    const std::exception_ptr flushFailure = [this]() -> std::exception_ptr {
        try {
            EndPass();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }();
    passRunning_ = false;
    // One box: a destination that failed during the pass (a drive pulled out)
    // fails its flush as well, which says nothing new.
    for (const std::exception_ptr& e : {failure, failure ? nullptr : flushFailure})
        if (e)
            Guard([&] { std::rethrow_exception(e); });
}

void TForm4::EndPass()
{
    // A finished pass is on the disk before it shows as finished; the display
    // is brought up to date even when the flush fails.
    AtExit show([this] {
        if (pending_->empty()) {
            ui_->Button1->setEnabled(false);
            ui_->Button4->setEnabled(false);
            ui_->ProgressBar2->setValue(100);
            SetGrowingLabel(ui_->Label8, MegabytesText(0));
        }
        ui_->Button3->setEnabled(true);
    });
    FlushDestination(request_.set.destination, GuiPump());
}

void TForm4::Button1Click()
{
    state_.stopRequested = true;
    ui_->Button1->setEnabled(false);
    ui_->Button4->setEnabled(true);
}

void TForm4::Button3Click()
{
    reject();
}

void TForm4::reject()
{
    // Escape, the window manager's close and Close all end here; the window
    // can only be closed while Close is enabled.
    if (!ui_->Button3->isEnabled())
        return;
    state_.stopRequested = false;
    QDialog::reject();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    if (!ui_->Button3->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event); // goes through reject()
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Anywhere in the list, as the list box reports it: the selected entry
        // opens, once the list has dealt with the click itself.
        QMetaObject::invokeMethod(
            this, [this] { Guard([this] { ListBox1DblClick(); }); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TForm4::ListBox1DblClick()
{
    const QModelIndexList selected = ui_->ListBox1->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // The desktop's default application; what it makes of the file is its affair.
    QDesktopServices::openUrl(LocalFileUrl(pending_->entry(selected.first().row())));
}

void TForm4::CopyOneFile(const std::string& source, const std::string& backup)
{
    copyStep_->CopyOneFile(source, backup);
}

QString TForm4::MegabytesText(double megabytes) const
{
    return locale_.toString(megabytes, 'f', 2) + QStringLiteral(" MB");
}

void TForm4::ShowPendingCount()
{
    SetGrowingLabel(ui_->Label12, QString::number(pending_->count()));
}

void TForm4::SetGrowingLabel(QLabel* label, const QString& text)
{
    label->setText(text);
    if (std::find(unsized_.begin(), unsized_.end(), label) == unsized_.end())
        unsized_.push_back(label);
    ShowLater();
}

void TForm4::ShowLater()
{
    // The listing and the pass change the labels and the bars for every file
    // and every chunk, many times between two turns of the event loop. What
    // the user sees is the state at the next turn, so the costly parts are
    // done once per turn and not per change: measuring a label's new text to
    // size it, and painting a bar (QProgressBar paints on the spot whenever
    // what it draws changes, which for small files is twice per file).
    if (showQueued_)
        return;
    showQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { ShowNow(); }, Qt::QueuedConnection);
}

void TForm4::ShowCounts()
{
    if (!countsChanged_)
        return;
    countsChanged_ = false;
    SetGrowingLabel(ui_->Label8, MegabytesText(state_.bytesToCopy / 1024 / 1024));
    ShowPendingCount();
}

void TForm4::ShowNow()
{
    ShowCounts(); // before the labels are sized, in this same turn
    showQueued_ = false;
    for (QLabel* label : unsized_)
        label->adjustSize();
    unsized_.clear();
    for (QWidget* bar : {static_cast<QWidget*>(ui_->ProgressBar1), static_cast<QWidget*>(ui_->ProgressBar2)})
        if (!bar->updatesEnabled())
            bar->setUpdatesEnabled(true); // paints it once, with this turn
}

void TForm4::PaintLater(QWidget* bar)
{
    if (!bar->updatesEnabled())
        return;
    bar->setUpdatesEnabled(false);
    ShowLater();
}

void TForm4::ShowSourceGone(const std::string& text)
{
    MessageDlg(ShownPath(text), DlgType::Information, mbOK);
}

OverwriteAnswer TForm4::AskOverwrite(const std::string& text)
{
    switch (MessageDlg(ShownPath(text), DlgType::Warning, mbYes | mbNo | mbNoToAll | mbYesToAll)) {
    case mrYes:
        return OverwriteAnswer::Yes;
    case mrNo:
        return OverwriteAnswer::No;
    case mrNoToAll:
        return OverwriteAnswer::NoToAll;
    case mrYesToAll:
        return OverwriteAnswer::YesToAll;
    default:
        return OverwriteAnswer::Closed; // the close box
    }
}

void TForm4::ShowCurrentFile(const std::string& path)
{
    SetGrowingLabel(ui_->Label4, ShownPath(path));
}

void TForm4::SetFileBarMaximum(int maximum)
{
    // An empty file gets an empty bar, not the toolkit's busy indicator (0..0).
    maximum = std::max(maximum, 1);
    if (maximum == ui_->ProgressBar1->maximum() && ui_->ProgressBar1->minimum() == 0)
        return;
    PaintLater(ui_->ProgressBar1);
    ui_->ProgressBar1->setRange(0, maximum);
}

void TForm4::SetFileBarPosition(int position)
{
    if (position == ui_->ProgressBar1->value())
        return;
    PaintLater(ui_->ProgressBar1);
    ui_->ProgressBar1->setValue(position);
}

void TForm4::SetOverallPercent(int percent)
{
    if (percent == ui_->ProgressBar2->value())
        return;
    PaintLater(ui_->ProgressBar2);
    ui_->ProgressBar2->setValue(percent);
}

void TForm4::ShowRemaining(double megabytes)
{
    SetGrowingLabel(ui_->Label8, MegabytesText(megabytes));
}

bool OpenRunWindow(QWidget* owner, const RunRequest& request, RunState& state)
{
    QPointer<TForm4> form = new TForm4(owner, request, state);
    for (const char* button : {"Button1", "Button4"})
        form->findChild<QPushButton*>(QLatin1String(button))->setEnabled(false);
    form->exec();
    const bool started = form && form->RunStarted();
    delete form.data();
    return started;
}

} // namespace arvento::ui
