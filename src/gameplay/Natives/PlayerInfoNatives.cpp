#include "Natives/PlayerInfoNatives.h"

#include <string>

#include "Natives/ArmorySave.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "vecta/script/ASObject.h"

namespace {

constexpr int kXpNeededText = 131703;

std::string Text(int id)
{
    char const* text = GetNativeServices().GetText(id);
    return text ? text : "";
}

} // namespace

RankProgress GetRankProgress(int xp)
{
    int rank = RanksMP::GetRankForXp(xp);
    if (rank >= RanksMP::kRankCount)
        return {RanksMP::kRankCount, 0, 1.0f};
    int lower = RanksMP::xpForRank[rank - 1];
    int upper = RanksMP::xpForRank[rank];
    float progress = upper > lower ? static_cast<float>(xp - lower) / static_cast<float>(upper - lower) : 1.0f;
    return {rank, upper - xp, progress};
}

void NativeGetPlayerReport(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile)
        return;
    NativeServices& services = GetNativeServices();
    RankProgress p = GetRankProgress(profile->GetXp());
    int veteran = profile->GetVeteranRank();
    vecta::ASObject* o = args.NewObject();
    o->setMember("RankTitle", vecta::ASValue(Text(RanksMP::GetUnlockedItemsForRank(p.rank)->nameTextId).c_str()));
    o->setMember("Rank", vecta::ASValue(static_cast<double>(p.rank)));
    o->setMember("RankIcon", vecta::ASValue(static_cast<double>(veteran > 0 ? 90 + veteran : p.rank)));
    o->setMember("XpNeeded",
                 vecta::ASValue(FormatTableText(Text(kXpNeededText).c_str(), {services.FormatAmount(p.toGo)}).c_str()));
    o->setMember("XpPercent", vecta::ASValue(static_cast<double>(p.progress)));
    o->setMember("MoneyReceived", vecta::ASValue(services.FormatAmount(profile->GetMatchCredits()).c_str()));
    o->setMember("MoneyTotal", vecta::ASValue(services.FormatAmount(profile->GetTotalCredits()).c_str()));
    args.SetObject(o);
}

void NativeShouldAutoLogin(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetNumber(GetNativeServices().GetMultiplayerReturnMode());
}
