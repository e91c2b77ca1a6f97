/*
 * Runs a modal dialog beside a worker thread and joins the worker before returning, so the
 * references its lambda captures stay valid.
 */
#include "writer/WriterSession.h"

#include <QEventLoop>
#include <QTimer>
#include <thread>

#include "writer/DialogProgress.h"
#include "writer/ProgressDialog.h"

namespace romburn {

void RunProgressDialog(ProgressDialog& dialog, DialogProgress& progress,
                       const std::function<void()>& work) {
  std::thread worker;
  QTimer::singleShot(0, &dialog, [&] {
    worker = std::thread([&] {
      work();
      progress.MarkFinished();
    });
  });
  dialog.exec();

  QEventLoop waitForWorker;
  QObject::connect(&progress, &DialogProgress::WorkerFinished, &waitForWorker, &QEventLoop::quit,
                   Qt::QueuedConnection);
  // A WorkerFinished emitted between this test and exec() is queued, so it still ends the loop.
  if (worker.joinable() && !progress.Finished()) waitForWorker.exec();
  if (worker.joinable()) worker.join();
}

}  // namespace romburn
