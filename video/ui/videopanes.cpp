#include "video/ui/videopanes.h"

#include "base/sdexception.h"

CVideoPaneBase::~CVideoPaneBase() = default;

bool CVideoPaneBase::Init(const CContentId&)
{
    THROW_SD_EXCEPTION(kSDErrorGeneral, "Video playback is not available in this version.", m_operation);
}

bool CVideoPaneBase::Create(QWidget* parent)
{
    setParent(parent);
    return CreateWnd();
}

int CVideoPaneBase::GetDesiredHeight(int, int) const
{
    return 0;
}

void CHistoricalVideoPane::PlayVideo(int32_t, int32_t, int32_t, int32_t) {}

bool CHistoricalVideoPane::IsPlaying(const std::string&) const
{
    return false;
}
