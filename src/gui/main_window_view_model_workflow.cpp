// The conversion workflow of MainWindowViewModel: what happens to dropped or picked paths.
// Until the workflow is written these members only keep the window usable: nothing is
// converted and no preview is read back.

#include "gui/main_window_view_model.h"

#include <QDir>
#include <QFileInfo>

namespace facetry {

QFuture<void> MainWindowViewModel::ProcessFilesAsync(const QStringList& paths)
{
    Q_UNUSED(paths);
    return QtFuture::makeReadyFuture();
}

QFuture<void> MainWindowViewModel::ProcessFileAsync(const QString& path)
{
    Q_UNUSED(path);
    return QtFuture::makeReadyFuture();
}

QFuture<void> MainWindowViewModel::ProcessBatchFilesAsync(const QStringList& paths)
{
    Q_UNUSED(paths);
    return QtFuture::makeReadyFuture();
}

QString MainWindowViewModel::ResolveOutputDirectory(const QString& inputPath)
{
    return QFileInfo(inputPath).path();
}

QString MainWindowViewModel::GenerateUniqueIcoPath(const QString& inputPath, const QString& folder) const
{
    return QDir(folder).filePath(QFileInfo(inputPath).completeBaseName() + QStringLiteral(".ico"));
}

void MainWindowViewModel::UpdatePreviews(const QString& icoPath,
                                         const std::optional<std::vector<std::uint32_t>>& sizes)
{
    Q_UNUSED(icoPath);
    Q_UNUSED(sizes);
    ClearPreviews();
}

void MainWindowViewModel::OpenOutputFolder() {}

}  // namespace facetry
