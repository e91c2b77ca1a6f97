#include "terminal/liveview/LiveView.h"

#include <QBuffer>
#include <QWidget>
#include <utility>

#include "platform/Files.h"

#include "terminal/link/SerialLink.h"
#include "terminal/parameters/GainForm.h"
#include "terminal/text/TerminalStrings.h"
#include "terminal/window/ControlIds.h"
#include "terminal/window/MainWindow.h"

namespace kolvasko {

namespace {

// The link's health is information beside the plot: once a second keeps it out of the frames'
// way.
constexpr int kLinkHealthRefreshMs = 1000;

}  // namespace

wendrix::SerialPort* LinkPortForPoller::Port() { return link_.Port(); }

void LinkPortForPoller::ClosePort() { link_.ClosePort(); }

LiveWriteOutcome LinkPortForPoller::WriteImage(const LiveWriteRequest& request,
                                               const std::atomic<bool>& run) {
  return WriteDuringLiveView(link_, request, run);
}

void LinkPortForPoller::ReopenPort() {
  // A stop closes the gate first: the reopen is then dropped and the port stays closed.
  gate_.Run([this] { link_.ReopenPort(); });
}

LiveView::LiveView(QWidget& owner, MainWindow& window, SerialLink& link, wendrix::Clock& clock)
    : owner_(owner),
      mainWindow_(window),
      link_(link),
      clock_(clock),
      // The workers hand over through locks of our own rather than Qt's event queue, so every
      // crossing is visible to the thread checkers; they only wake the user-interface thread.
      wake_([this] { ServeWorkers(); }),
      gate_([this] { wake_.Raise(); }),
      pollerPort_(link, gate_) {
  linkHealthTimer_.setInterval(kLinkHealthRefreshMs);
  connect(&linkHealthTimer_, &QTimer::timeout, this, &LiveView::ShowLinkHealth);
}

LiveView::~LiveView() { StopLiveView(); }

void LiveView::StartLiveView() {
  if (Running()) return;  // the window already exists: nothing new starts
  mainWindow_.TakeFormValues();
  const StoredValues& values = mainWindow_.Values();
  if (mainWindow_.Modified() != 0 &&
      !mainWindow_.Ui().AskYesNo(Text(kStrUnwrittenQuestion), Text(kStrGraphCaption),
                                 MessageIcon::Question)) {
    return;
  }
  if (values.fileOutputCheck == 1 && !LogPathAccepted(mainWindow_.LogFilePath())) {
    mainWindow_.ShowError(Text(kStrChooseLogFile));
    return;
  }
  capturedChannel_ = values.channelIndex;
  mainWindow_.EnableOperationControls(false);
  OpenGraphWindow();
  ApplyWriteButtonRule();
  view_->ShowBesideOwner();
}

void LiveView::OpenGraphWindow() {
  view_ = kolvasko::OpenGraphWindow(owner_, *this);
  view_->ShowSettings(settings_);

  mainWindow_.TakeFormValues();
  const StoredValues& values = mainWindow_.Values();
  shared_.SetRouteRadio(values.routeRadio);
  shared_.SetSettings(settings_);
  // The first frames show what the previous live view left until the poller hands over.
  shared_.SetLatestRow(ProcessLatestValues().values);
  history_ = std::make_unique<SampleHistory>();
  if (painter_ == nullptr) painter_ = std::make_unique<FramePainter>();
  log_.Open(values.fileOutputCheck == 1, mainWindow_.LogFilePath(), CreateLogFile);
  writeTrack_.Open(values.fileOutputCheck == 1, mainWindow_.LogFilePath(), CreateLogFile,
                   liveTuning_);
  writes_.Reset();
  writeUnderWay_ = false;
  shared_.TakeWrites();  // nothing left over from an earlier live view
  shared_.Run().Clear();
  shared_.Telemetry().ResetHealth();

  gate_.Open();
  link_.ReopenPort();
  poller_ = std::make_unique<TelemetryPoller>(
      pollerPort_, shared_.Telemetry(), ProcessLatestValues(), capturedChannel_, writes_, clock_);
  poller_->Begin("poller");
  redraw_ =
      std::make_unique<RedrawWorker>(shared_, *history_, *painter_, log_, writeTrack_, frames_,
                                     clock_, framePixels_, [this] { wake_.Raise(); });
  redraw_->Begin("redraw");
  linkHealthTimer_.start();
}

void LiveView::StopLiveView() {
  if (!Running()) return;
  linkHealthTimer_.stop();
  // Release a poller waiting for the user-interface thread before waiting for it.
  gate_.Close();
  redraw_->RequestStop();
  poller_->RequestStop();
  // A silent robot would hold the poller's read for its time-out, and a write's reconnect for
  // its handshakes: every read ends at once from here on.
  link_.CancelReads();
  redraw_->Join();
  poller_->Join();
  CloseLogs(shared_, log_, writeTrack_);
  // A write that ended just before the stop still clears the mark; its boxes are not shown
  // while the terminal may be closing.
  if (std::optional<LiveWriteOutcome> outcome = writes_.TakeOutcome()) WriteEnded(*outcome, false);
  writes_.Reset();
  writeUnderWay_ = false;
  mainWindow_.EnableOperationControls(true);
  link_.ClosePort();
  link_.ResumeReads();
  // The window may already be gone with its owner when the terminal ends.
  if (GraphView* closing = std::exchange(view_, nullptr)) closing->Close();
  redraw_.reset();
  poller_.reset();
  history_.reset();
  frames_.Take();  // a frame left over is not shown in the next live view
  shown_ = nullptr;
  frozen_.reset();
  shared_.SetFrozen(nullptr);
}

void LiveView::ShowLinkHealth() {
  if (view_ != nullptr) view_->ShowLinkHealth(shared_.Health());
}

void LiveView::BrowseLogFile() { kolvasko::BrowseLogFile(mainWindow_); }

void LiveView::ServeWorkers() {
  gate_.Serve();
  if (std::optional<LiveWriteOutcome> outcome = writes_.TakeOutcome()) WriteEnded(*outcome, true);
  const PlotFrame* frame = frames_.Take();
  if (frame == nullptr) return;
  // The frame taken before goes back to the worker: the window keeps its own share of it.
  shown_ = nullptr;
  // Frames drawn before a pause or before a resume took effect are not shown.
  if (view_ == nullptr || frame->frozen != frozen_) return;
  shown_ = frame;
  view_->ShowFrame(*frame);
}

void LiveView::TogglePause() {
  if (!Running() || view_ == nullptr) return;
  if (frozen_ != nullptr) {
    frozen_.reset();
  } else {
    // The frame on screen is frozen with exactly the samples it was drawn from; before the
    // first frame there is nothing to freeze.
    if (shown_ == nullptr) return;
    frozen_ = std::make_shared<const SampleHistory>(shown_->Drawn());
  }
  shared_.SetFrozen(frozen_);
  view_->SetFrozen(frozen_);
}

void LiveView::SavePlotImage() {
  if (view_ == nullptr) return;
  // The picture as it was when the user chose the item; frames go on arriving under the dialog.
  const QImage image = view_->ShownImage();
  FileDialogRequest request;
  request.save = true;
  request.filter = "PNG Files (*.png)|*.png;||";
  request.confirmOverwrite = true;
  request.completeName = CompletePngPath;
  const std::optional<std::string> chosen = mainWindow_.Ui().ChooseFile(request);
  if (!chosen) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") ||
      !wendrix::ReplaceFileContent(
          CompletePngPath(*chosen),
          std::string_view(png.constData(), static_cast<std::size_t>(png.size())))) {
    mainWindow_.ShowError(Text(kStrFileOpenFailed));
  }
}

std::string CompletePngPath(const std::string& chosen) {
  const auto endsWith = [&chosen](std::string_view end) {
    return chosen.size() >= end.size() &&
           chosen.compare(chosen.size() - end.size(), end.size(), end) == 0;
  };
  return endsWith(".png") || endsWith(".PNG") ? chosen : chosen + ".png";
}

void LiveView::SetLiveTuning(bool on) {
  liveTuning_ = on;
  if (Running()) ApplyWriteButtonRule();
}

void LiveView::ApplyWriteButtonRule() {
  mainWindow_.Form().SetControlEnabled(kIdWrite, liveTuning_ && !writeUnderWay_);
}

bool LiveView::WriteDuringLiveView() {
  if (!Running()) return false;
  // As kIdWrite without a live view: the form, then the range check, before any byte.
  ReadGainSetFromForm(mainWindow_);
  LiveWriteRequest request;
  request.gains = mainWindow_.Gains();
  const std::optional<ParameterImage> image = EncodeParameterImage(request.gains);
  if (!image) {
    mainWindow_.ShowError(Text(kStrOutOfRange));
    return true;
  }
  request.image = *image;
  if (mainWindow_.PortChosen()) request.portName = mainWindow_.SelectedPortName();
  if (writes_.Submit(request)) {
    writeUnderWay_ = true;
    ApplyWriteButtonRule();
  }
  return true;
}

void LiveView::WriteEnded(const LiveWriteOutcome& outcome, bool showMessages) {
  writeUnderWay_ = false;
  if (Running()) ApplyWriteButtonRule();
  // Only values that reached the robot are no longer unwritten, and only while the form still
  // holds them: an edit made while the write was under way stays marked.
  if (outcome.written) {
    // What the robot holds: the written values as its image keeps them (they were encoded
    // before the write, so they encode).
    if (const auto image = EncodeParameterImage(outcome.gains)) {
      mainWindow_.History().Record(GainHistoryEntry::Kind::LiveWritten,
                                   DecodeParameterImage(*image));
    }
    mainWindow_.TakeFormValues();
    if (GainSetFromValues(mainWindow_.Values()) == outcome.gains) mainWindow_.SetModified(0);
  }
  if (!showMessages) return;
  for (const std::string& message : outcome.messages) mainWindow_.ShowError(message);
}

void LiveView::SettingsChanged(const GraphSettings& settings) {
  settings_ = settings;
  shared_.SetSettings(settings);
}

}  // namespace kolvasko
