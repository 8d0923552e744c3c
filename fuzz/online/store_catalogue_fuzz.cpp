// Feeds arbitrary text to the store catalogue's JSON reader and, when it accepts it, walks every
// product and offer and asks each whether it is on sale (which follows obsolescence links).
#include <cstddef>
#include <cstdint>
#include <string>

#include "vnwebtools/GarbageCollector.h"
#include "vnwebtools/store/StoreCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    vnex::StoreCatalogue catalogue;
    if (!catalogue.ParseJson(std::string(reinterpret_cast<char const*>(data), size)))
        return 0;
    for (vnex::Product const* product : catalogue.GetProducts()) {
        auto offers = product->GetOffers(true);
        for (unsigned i = 0; i < product->GetOffersCount(); ++i) {
            vnex::Offer const* offer = product->GetOffer(i);
            (void)offer->IsValid();
            auto cost = offer->GetCost();
            for (std::size_t c = 0; c < cost.Count(); ++c)
                (void)cost.At(c)->GetItem()->GetId().size();
        }
        auto contents = product->GetItemsToDeliver();
        (void)contents.Count();
    }
    vnwt::GarbageCollector::GetInstance()->Process();
    return 0;
}
