// The stand-in container record's text form, compiled only until the container module is merged.
#include "server/containers.h"
#if !__has_include("common/container.h")
namespace quervel {

Container container_new(ContainerKind kind) {
    Container c;
    c.kind = kind;
    c.slots.assign(kind == ContainerKind::Chest ? 27 : 3, std::nullopt);
    return c;
}

std::string container_to_text(int32_t, int32_t, int32_t, const Container&) { return {}; }
std::optional<PlacedContainer> container_from_text(std::string_view) { return std::nullopt; }

}  // namespace quervel
#endif
