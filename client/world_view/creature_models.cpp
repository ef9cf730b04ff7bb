// Every creature kind's parts, and the one routine that animates and draws them.
#include "client/world_view/creature_models.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/world_view/entity_geometry.h"

namespace quervel {

namespace {

// Describes creatures as lists of boxes in their own frame and turns those lists into coloured
// triangles in the world. A switch on the kind picks a function that appends its boxes to a Parts
// builder; draw_mob_model then applies walk swing, tint, sinking and yaw to the finished list in
// the same way for each box. Kinds that hover, pulse or ripple read the clock while their list is
// being built, so a list is good for one moment only. Nothing is kept between calls: motion comes
// from the mob's own fields and the time passed in.
constexpr float kPi = std::numbers::pi_v<float>;

struct Parts {
    std::vector<ModelPart> list;

    // The offset is the middle of the box's underside, so a part stacked on another starts at oy +
    // sy of the lower one. A swing of +1 moves the part towards +z, which is backwards, while the
    // sine of the walk phase is positive; -1 moves it forwards at that moment, and 0 keeps it
    // still.
    void add(float ox, float oy, float oz, float sx, float sy, float sz, uint32_t colour, int8_t swing = 0) {
        list.push_back({{ox, oy, oz}, {sx, sy, sz}, colour, swing});
    }
    // A mirrored pair: the part at -x first, then the one at +x.
    void pair(float ox, float oy, float oz, float sx, float sy, float sz, uint32_t colour, int8_t left = 0,
              int8_t right = 0) {
        add(-ox, oy, oz, sx, sy, sz, colour, left);
        add(ox, oy, oz, sx, sy, sz, colour, right);
    }
    // Four legs; the diagonals move together.
    void legs(float x, float front_z, float hind_z, float sx, float sy, float sz, uint32_t colour) {
        // With the walk sine at 1, the front leg at -x and the hind leg at +x are both 0.12 back
        // while the other two are 0.12 forward; half a cycle later they have changed places.
        pair(x, 0, front_z, sx, sy, sz, colour, +1, -1);
        pair(x, 0, hind_z, sx, sy, sz, colour, -1, +1);
    }
    // Two legs, or two arms, which swing against the leg on their side.
    void two_legs(float x, float oy, float oz, float sx, float sy, float sz, uint32_t colour) {
        pair(x, oy, oz, sx, sy, sz, colour, +1, -1);
    }
    void two_arms(float x, float oy, float oz, float sx, float sy, float sz, uint32_t colour) {
        pair(x, oy, oz, sx, sy, sz, colour, -1, +1);
    }
};

void pig(Parts& p) {
    p.add(0, 0.32f, 0.05f, 0.62f, 0.5f, 0.92f, 0xF2A7A4);
    p.add(0, 0.42f, -0.58f, 0.5f, 0.46f, 0.42f, 0xF4B2AE);
    p.add(0, 0.5f, -0.82f, 0.26f, 0.17f, 0.08f, 0xE08D8B);
    // The head's front face is at -0.58 - 0.42 / 2 = -0.79, and the eyes, centred at -0.795 and
    // 0.02 deep, stand 0.015 proud of it. Flush faces would flicker against each other and deeper
    // ones would vanish inside the head, so eyes must be moved along with the head. Several other
    // models place theirs by the same margin.
    p.pair(0.13f, 0.7f, -0.795f, 0.07f, 0.07f, 0.02f, 0x2A1F1F);
    p.legs(0.17f, -0.25f, 0.33f, 0.18f, 0.34f, 0.18f, 0xE89C99);
}

void cow(Parts& p) {
    p.add(0, 0.58f, 0.05f, 0.76f, 0.66f, 1.1f, 0x4E3426);
    // Slightly wider than the body, 0.78 against 0.76, and starting 0.02 lower, so the band shows
    // on the flanks and underneath without sharing a plane with the body's faces.
    p.add(0, 0.56f, 0.05f, 0.78f, 0.2f, 0.5f, 0xEFEAE0);  // belly band
    p.add(0, 0.78f, -0.68f, 0.46f, 0.42f, 0.34f, 0x3A261C);
    p.add(0, 0.8f, -0.87f, 0.34f, 0.2f, 0.06f, 0xE8A0A0);
    p.pair(0.13f, 1.02f, -0.855f, 0.06f, 0.06f, 0.02f, 0x1A1410);
    p.pair(0.17f, 1.2f, -0.66f, 0.07f, 0.12f, 0.07f, 0xE6DDC8);
    p.legs(0.22f, -0.36f, 0.44f, 0.22f, 0.6f, 0.22f, 0x3E2A1E);
}

void sheep(Parts& p) {
    p.add(0, 0.5f, 0.05f, 0.8f, 0.66f, 1.0f, 0xEFEDE6);
    p.add(0, 0.62f, -0.58f, 0.36f, 0.36f, 0.32f, 0xB9A795);
    p.add(0, 0.9f, -0.56f, 0.4f, 0.12f, 0.34f, 0xEFEDE6);  // fleece cap
    p.pair(0.1f, 0.8f, -0.745f, 0.06f, 0.06f, 0.02f, 0x2A2420);
    p.legs(0.2f, -0.3f, 0.38f, 0.17f, 0.52f, 0.17f, 0xB9A795);
}

void chicken(Parts& p) {
    p.add(0, 0.26f, 0.04f, 0.36f, 0.34f, 0.46f, 0xF7F5EF);
    p.add(0, 0.5f, -0.2f, 0.22f, 0.26f, 0.2f, 0xF7F5EF);
    p.add(0, 0.58f, -0.33f, 0.1f, 0.06f, 0.08f, 0xF2A23A);  // beak
    p.add(0, 0.5f, -0.31f, 0.06f, 0.08f, 0.04f, 0xD8342C);  // wattle
    p.add(0, 0.76f, -0.2f, 0.05f, 0.08f, 0.14f, 0xD8342C);  // comb
    p.pair(0.2f, 0.3f, 0.04f, 0.05f, 0.22f, 0.32f, 0xECE8DE);
    p.two_legs(0.08f, 0, 0.04f, 0.04f, 0.26f, 0.04f, 0xF2A23A);
}

void zombie(Parts& p) {
    p.add(0, 0.8f, 0.05f, 0.42f, 0.55f, 0.24f, 0x4E5A48);
    p.two_legs(0.11f, 0, 0.05f, 0.18f, 0.8f, 0.2f, 0x3E4A5E);
    // The feet take the same swing signs as the legs above them; with other signs they would slide
    // away from the legs during a step.
    p.two_legs(0.11f, 0, 0, 0.19f, 0.08f, 0.26f, 0x2E2A26);  // feet
    p.add(0, 0.7f, 0.05f, 0.44f, 0.16f, 0.26f, 0x5A2E22);    // ragged hips
    for (float y : {0.95f, 1.05f, 1.15f}) p.add(0, y, -0.075f, 0.3f, 0.03f, 0.02f, 0xD8D4C8);
    p.add(0.03f, 1.35f, 0, 0.14f, 0.08f, 0.14f, 0x6E8A5E);  // neck
    // The head hangs forward and to one side.
    p.add(0.06f, 1.42f, -0.06f, 0.36f, 0.36f, 0.36f, 0x6E8A5E);
    // The eyes are two separate parts because pair mirrors about x = 0, while this head is centred
    // on x = 0.06: the eyes stand 0.08 to either side of that, at -0.02 and 0.14.
    p.add(-0.02f, 1.58f, -0.245f, 0.07f, 0.06f, 0.02f, 0xFF8A2A);
    p.add(0.14f, 1.58f, -0.245f, 0.07f, 0.06f, 0.02f, 0xFF8A2A);
    p.add(0.06f, 1.47f, -0.245f, 0.16f, 0.04f, 0.02f, 0x2A1E1A);
    p.add(0.06f, 1.78f, -0.06f, 0.3f, 0.04f, 0.3f, 0x3A2A22);
    // The -x arm hangs; the +x arm reaches forward.
    p.add(-0.28f, 1.18f, 0.05f, 0.14f, 0.16f, 0.14f, 0x4E5A48, -1);
    // Shoulder, arm and hand share one swing value so that the limb moves as a piece, against the
    // leg on the same side, which has +1.
    p.add(-0.28f, 0.72f, 0.05f, 0.12f, 0.62f, 0.12f, 0x6E8A5E, -1);
    p.add(-0.28f, 0.64f, 0.05f, 0.11f, 0.1f, 0.11f, 0x5E7A50, -1);
    p.add(0.28f, 1.2f, 0.05f, 0.12f, 0.14f, 0.14f, 0x4E5A48, +1);
    p.add(0.28f, 1.2f, -0.25f, 0.11f, 0.11f, 0.5f, 0x6E8A5E, +1);
}

void spider(Parts& p) {
    p.add(0, 0.22f, 0.4f, 0.86f, 0.62f, 0.86f, 0x2E2824);
    p.add(0, 0.25f, -0.28f, 0.54f, 0.46f, 0.56f, 0x3A332E);
    p.pair(0.13f, 0.5f, -0.565f, 0.09f, 0.07f, 0.02f, 0xE0302A);
    p.pair(0.07f, 0.38f, -0.565f, 0.06f, 0.05f, 0.02f, 0xE0302A);
    int8_t sign = +1;
    // Neighbouring legs along the body get opposite signs, and so do the two of a pair, so four
    // legs are up while the other four are down. For this kind draw_mob_model applies the swing to
    // height instead of to z.
    for (float z : {-0.3f, -0.1f, 0.1f, 0.3f}) {
        p.pair(0.62f, 0.36f, z, 0.9f, 0.08f, 0.08f, 0x241F1C, sign, static_cast<int8_t>(-sign));
        sign = static_cast<int8_t>(-sign);
    }
}

// One byte picks both the clothes and the skin. Shade 29 gives robe row 29 % 5 = 4 and skin (29 /
// 8) % 4 = 3. Dividing by 8 first keeps a skin for eight shades in a row, long enough to run
// through the five robes, so each robe can occur with each skin.
void villager(Parts& p, uint8_t shade) {
    static constexpr uint32_t kRobes[5][2] = {
        {0x3E6E4A, 0x5A4632}, {0x8E3E32, 0x3E4658}, {0x34568A, 0x6A5A42}, {0xB8862E, 0x4A3E36}, {0x6A3E7A, 0x46503A}};
    static constexpr uint32_t kSkins[4] = {0xD9A984, 0xB57F58, 0x8E5E3E, 0xE6BE9E};
    const uint32_t robe = kRobes[shade % 5][0], trousers = kRobes[shade % 5][1];
    const uint32_t skin = kSkins[(shade / 8) % 4];
    p.two_legs(0.12f, 0, 0, 0.2f, 0.74f, 0.2f, trousers);
    p.pair(0.12f, 0, -0.05f, 0.22f, 0.14f, 0.32f, 0x2E2218);
    p.add(0, 0.72f, 0, 0.48f, 0.66f, 0.26f, 0xEDE4D0);
    // The two robe halves reach from 0.065 to 0.235 on either side, leaving a strip 0.13 wide in
    // the middle where the shirt shows. They are 0.02 deeper than the shirt, which keeps them in
    // front of it.
    p.pair(0.15f, 0.72f, 0, 0.17f, 0.62f, 0.28f, robe);
    p.add(0, 0.8f, 0, 0.5f, 0.07f, 0.28f, 0x4A2E18);
    p.two_arms(0.32f, 0.78f, 0, 0.14f, 0.6f, 0.15f, 0xEDE4D0);
    p.two_arms(0.32f, 0.66f, 0, 0.13f, 0.13f, 0.14f, skin);
    p.add(0, 1.38f, 0, 0.36f, 0.36f, 0.36f, skin);
    p.pair(0.08f, 1.58f, -0.185f, 0.06f, 0.06f, 0.02f, 0x1E1612);
    p.add(0, 1.46f, -0.19f, 0.2f, 0.05f, 0.03f, 0x4A3020);
    p.add(0, 1.73f, 0, 0.82f, 0.05f, 0.82f, 0xD8BC6A);
    p.add(0, 1.78f, 0, 0.38f, 0.17f, 0.38f, 0xC8AA58);
    p.add(0, 1.78f, 0, 0.39f, 0.05f, 0.39f, robe);
}

void deer(Parts& p) {
    p.add(0, 0.72f, 0.05f, 0.42f, 0.5f, 1.0f, 0x9A6A3C);
    p.add(0, 0.98f, 0.56f, 0.16f, 0.16f, 0.04f, 0xF2EEE6);  // tail patch
    p.add(0, 1.0f, -0.42f, 0.2f, 0.4f, 0.22f, 0x9A6A3C);    // neck
    p.add(0, 1.32f, -0.55f, 0.24f, 0.24f, 0.4f, 0xA8784A);
    p.add(0, 1.36f, -0.77f, 0.1f, 0.08f, 0.04f, 0x2A201A);
    // These eyes are on the sides of the head: its half width is 0.12, so a centre at 0.125 leaves
    // them standing 0.015 out.
    p.pair(0.125f, 1.48f, -0.62f, 0.02f, 0.05f, 0.05f, 0x1A1410);
    p.pair(0.08f, 1.56f, -0.5f, 0.04f, 0.34f, 0.04f, 0xC8B48C);  // antler uprights
    p.pair(0.14f, 1.78f, -0.5f, 0.16f, 0.04f, 0.04f, 0xC8B48C);  // and their crossbars
    p.legs(0.14f, -0.32f, 0.42f, 0.11f, 0.74f, 0.11f, 0x7A5230);
}

void boar(Parts& p) {
    p.add(0, 0.3f, 0.1f, 0.62f, 0.56f, 0.96f, 0x4A3A2E);
    p.add(0, 0.86f, 0, 0.16f, 0.1f, 0.8f, 0x2A201A);  // mane
    p.add(0, 0.36f, -0.56f, 0.46f, 0.4f, 0.4f, 0x3E3026);
    p.add(0, 0.4f, -0.8f, 0.24f, 0.16f, 0.08f, 0x6A4A3A);
    p.pair(0.14f, 0.36f, -0.8f, 0.04f, 0.14f, 0.04f, 0xF2EADC);
    p.pair(0.12f, 0.62f, -0.765f, 0.06f, 0.05f, 0.02f, 0xC83A1E);
    p.legs(0.18f, -0.22f, 0.42f, 0.17f, 0.3f, 0.17f, 0x3A2C22);
}

void badger(Parts& p) {
    p.add(0, 0.16f, 0.08f, 0.46f, 0.32f, 0.8f, 0x6E6A66);
    p.add(0, 0.48f, 0.08f, 0.14f, 0.03f, 0.7f, 0xD8D4CC);  // back stripe
    p.add(0, 0.16f, -0.46f, 0.32f, 0.28f, 0.3f, 0xF2EFE8);
    p.pair(0.08f, 0.2f, -0.615f, 0.06f, 0.24f, 0.02f, 0x1E1C1A);
    p.add(0, 0.18f, -0.64f, 0.08f, 0.06f, 0.04f, 0x1E1C1A);
    p.legs(0.16f, -0.22f, 0.36f, 0.12f, 0.16f, 0.12f, 0x2E2C2A);
}

void goose(Parts& p) {
    p.add(0, 0.24f, 0.05f, 0.34f, 0.3f, 0.56f, 0xEFEBE0);
    p.add(0, 0.42f, 0.36f, 0.2f, 0.1f, 0.1f, 0xE0DCD0);  // tail
    p.add(0, 0.46f, -0.2f, 0.1f, 0.42f, 0.1f, 0x2A2A2C);
    p.add(0, 0.82f, -0.24f, 0.14f, 0.14f, 0.2f, 0x2A2A2C);
    p.add(0, 0.84f, -0.39f, 0.08f, 0.06f, 0.1f, 0xF2A23A);
    p.pair(0.18f, 0.3f, 0.08f, 0.04f, 0.2f, 0.36f, 0xD8D4C8);
    p.two_legs(0.08f, 0, 0.05f, 0.05f, 0.24f, 0.05f, 0xF2A23A);
}

void scarecrow(Parts& p) {
    p.add(0, 0.9f, 0, 0.46f, 0.66f, 0.26f, 0x8A6A3A);
    p.add(0, 0, 0, 0.1f, 1.1f, 0.1f, 0x6A4A2A, +1);  // the pole it hops on
    p.add(0, 1.36f, 0, 1.5f, 0.08f, 0.08f, 0x6A4A2A);
    p.pair(0.8f, 1.3f, 0, 0.12f, 0.18f, 0.12f, 0xE8D080);  // straw hands
    p.add(0, 1.54f, 0, 0.5f, 0.07f, 0.3f, 0xE8D080);       // straw collar
    p.add(0, 1.6f, 0, 0.42f, 0.4f, 0.42f, 0xC87A28);
    p.pair(0.1f, 1.8f, -0.215f, 0.08f, 0.08f, 0.02f, 0xFFD45C);
    p.add(0, 1.68f, -0.215f, 0.22f, 0.05f, 0.02f, 0xFFD45C);
    p.add(0, 1.98f, 0, 0.62f, 0.04f, 0.62f, 0x4A3A26);
    p.add(0, 2.02f, 0, 0.34f, 0.2f, 0.34f, 0x4A3A26);
}

void troll(Parts& p) {
    p.add(0, 0.8f, 0, 1.12f, 1.15f, 0.72f, 0x667A4A);
    p.two_legs(0.3f, 0, 0, 0.42f, 0.9f, 0.42f, 0x4E5E38);
    p.two_arms(0.74f, 0.5f, 0, 0.34f, 1.32f, 0.34f, 0x667A4A);
    p.add(0, 1.95f, -0.1f, 0.6f, 0.52f, 0.56f, 0x7A8E5A);
    p.add(0, 2.3f, -0.37f, 0.5f, 0.06f, 0.04f, 0x3E4A2E);  // brow
    p.pair(0.14f, 2.22f, -0.385f, 0.1f, 0.07f, 0.02f, 0xE8D84A);
    p.add(0, 2.08f, -0.41f, 0.14f, 0.12f, 0.08f, 0x5E7042);
    p.pair(0.16f, 1.96f, -0.39f, 0.07f, 0.14f, 0.05f, 0xF2EADC);
    p.add(0.99f, 0.62f, -0.45f, 0.16f, 0.16f, 0.9f, 0x6A4A2A);  // club, held still
}

void mandrake(Parts& p) {
    p.add(0, 0.22f, 0, 0.34f, 0.34f, 0.3f, 0xC8AA78);
    p.two_legs(0.08f, 0, 0, 0.1f, 0.22f, 0.1f, 0xB8966A);
    p.two_arms(0.22f, 0.3f, 0, 0.1f, 0.14f, 0.1f, 0xB8966A);
    p.pair(0.07f, 0.44f, -0.155f, 0.05f, 0.05f, 0.02f, 0x2A1E12);
    p.add(0, 0.56f, 0, 0.08f, 0.16f, 0.08f, 0x4E9A38);
    p.pair(0.09f, 0.64f, 0, 0.14f, 0.05f, 0.08f, 0x74BE4E);
}

void stalker(Parts& p) {
    p.add(0, 0.95f, 0.04f, 0.36f, 0.7f, 0.2f, 0xD6D0E0);
    p.two_legs(0.1f, 0, 0.04f, 0.12f, 1.0f, 0.12f, 0xB8B2C4);
    p.two_arms(0.25f, 0.55f, 0.04f, 0.09f, 1.15f, 0.09f, 0xB8B2C4);
    p.add(0, 1.65f, 0.02f, 0.3f, 0.34f, 0.3f, 0xE8E4F0);
    p.add(0, 1.82f, -0.135f, 0.2f, 0.04f, 0.02f, 0x9CF0E4);
}

void sentinel(Parts& p) {
    p.add(0, 0.65f, 0, 0.96f, 1.0f, 0.62f, 0xB4AEC2);
    p.two_legs(0.26f, 0, 0, 0.3f, 0.66f, 0.34f, 0x8A8498);
    p.two_arms(0.62f, 0.6f, 0, 0.26f, 0.95f, 0.3f, 0x9C96AC);
    p.add(0, 0.95f, -0.32f, 0.5f, 0.4f, 0.04f, 0x8CF0FF);  // chest plate
    p.add(0, 1.65f, 0, 0.5f, 0.44f, 0.46f, 0xB4AEC2);
    p.add(0, 1.82f, -0.24f, 0.36f, 0.08f, 0.04f, 0x8CF0FF);  // visor
}

void toad(Parts& p) {
    p.add(0, 0.14f, 0.05f, 0.9f, 0.5f, 0.86f, 0x5E7A3A);
    p.add(0, 0.22f, -0.5f, 0.7f, 0.36f, 0.3f, 0x6A8642);
    p.pair(0.2f, 0.58f, -0.5f, 0.16f, 0.14f, 0.16f, 0xD8C84A);
    p.pair(0.2f, 0.62f, -0.585f, 0.06f, 0.06f, 0.02f, 0x1A1A10);
    p.add(0, 0.3f, -0.655f, 0.5f, 0.03f, 0.02f, 0x2E3A1E);  // mouth line
    // The signs are those of legs(), giving the same diagonal gait, but the pairs are written out
    // because front and hind legs differ in size and spacing.
    p.pair(0.3f, 0, -0.3f, 0.12f, 0.16f, 0.12f, 0x4E6A30, +1, -1);
    p.pair(0.44f, 0, 0.3f, 0.26f, 0.22f, 0.36f, 0x4E6A30, -1, +1);
}

void hedgehog(Parts& p) {
    p.add(0, 0.06f, 0.04f, 0.36f, 0.22f, 0.46f, 0xC8A880);
    p.add(0, 0.06f, -0.24f, 0.2f, 0.16f, 0.14f, 0xD8BC94);
    p.add(0, 0.1f, -0.33f, 0.06f, 0.05f, 0.04f, 0x1E1612);
    // Counts the spines across rows. A row has three, an odd number, so alternating by k also
    // alternates between rows: the first starts dark at k = 0, the second light at k = 3, which
    // makes a chequered back.
    int k = 0;
    for (float z : {-0.1f, 0.04f, 0.18f})
        for (float x : {-0.11f, 0.0f, 0.11f}) p.add(x, 0.28f, z, 0.09f, 0.13f, 0.09f, k++ % 2 ? 0x7A6652 : 0x3A2C22);
    p.two_legs(0.1f, 0, 0.04f, 0.06f, 0.06f, 0.06f, 0x8A6A50);
}

void crab(Parts& p) {
    p.add(0, 0.2f, 0, 0.8f, 0.26f, 0.56f, 0xC8502E);
    p.pair(0.14f, 0.46f, -0.2f, 0.05f, 0.14f, 0.05f, 0xC8502E);  // eye stalks
    p.pair(0.14f, 0.6f, -0.2f, 0.08f, 0.08f, 0.08f, 0x101010);
    p.pair(0.3f, 0.14f, -0.42f, 0.22f, 0.16f, 0.22f, 0xE06A3E);
    p.legs(0.5f, -0.1f, 0.14f, 0.22f, 0.22f, 0.07f, 0xA83E22);
}

void coral_guard(Parts& p) {
    p.add(0, 0.65f, 0, 0.82f, 0.86f, 0.56f, 0x5E7E8E);
    p.two_legs(0.22f, 0, 0, 0.3f, 0.66f, 0.34f, 0x4E6A78);
    p.two_arms(0.56f, 0.62f, 0, 0.26f, 0.82f, 0.3f, 0x4E6A78);
    p.add(0, 1.51f, 0, 0.5f, 0.44f, 0.46f, 0x6E8E9E);
    p.pair(0.12f, 1.68f, -0.235f, 0.1f, 0.07f, 0.02f, 0x8CF0FF);
    p.add(-0.12f, 1.95f, 0.04f, 0.12f, 0.2f, 0.12f, 0xE86A9A);
    p.add(0.1f, 1.95f, -0.02f, 0.1f, 0.28f, 0.1f, 0xF29A5E);
    p.pair(0.56f, 1.44f, 0, 0.14f, 0.24f, 0.14f, 0xF29A5E);
}

void wisp(Parts& p, float t, Vec3f at) {
    // The x position shifts the phase so that wisps standing at different x do not bob in step.
    // The bob goes into the part heights, not the mob's position, and can dip the inner column
    // 0.05 below the feet.
    const float b = 0.05f * std::sin(6 * t + at[0]);
    p.add(0, 0.1f + b, 0, 0.3f, 0.3f, 0.3f, 0xD8FFF6);
    p.add(0, b, 0, 0.16f, 0.5f, 0.16f, 0x6AD8F4);
    p.pair(0.08f, 0.3f + b, -0.155f, 0.05f, 0.05f, 0.02f, 0x0E2A3A);
}

void sky_jelly(Parts& p, float t, Vec3f at) {
    const float q = std::sin(2 * t + at[2]);
    p.add(0, 0.62f + 0.04f * q, 0, 0.86f + 0.08f * q, 0.42f, 0.86f + 0.08f * q, 0x8CD8F0);
    p.add(0, 1 + 0.04f * q, 0, 0.5f, 0.16f, 0.5f, 0xC8F2FF);
    p.add(0, 0.7f + 0.04f * q, 0, 0.3f, 0.26f, 0.3f, 0xFFB0E0);
    // The tentacles move against the bell. At q = 1 the bell is at its widest, 0.94, and its base
    // has risen from 0.62 to 0.66, while the tentacle ends have dropped from 0.05 to -0.01.
    const float h = 0.05f - 0.06f * q;
    // Only the first entry names std::pair; it fixes the element type, and the plain braces after
    // it convert to that.
    for (const auto& [x, z] : {std::pair{-0.28f, -0.28f}, {0.28f, -0.28f}, {-0.28f, 0.28f}, {0.28f, 0.28f}, {0.0f, 0.0f}})
        p.add(x, h, z, 0.05f, 0.58f, 0.05f, 0x8CD8F0);
}

void vulture(Parts& p, float t, Vec3f at) {
    const float f = 0.12f * std::sin(3 * t + at[0]);
    p.add(0, 0.14f, 0.05f, 0.34f, 0.26f, 0.7f, 0x3E332C);
    p.add(0, 0.32f, -0.34f, 0.1f, 0.1f, 0.22f, 0xD8C8B4);
    p.add(0, 0.34f, -0.46f, 0.12f, 0.13f, 0.16f, 0xC47A62);
    p.add(0, 0.34f, -0.57f, 0.05f, 0.05f, 0.1f, 0x2A241E);
    // The wings rise and fall as flat, level plates by up to 0.12, since a part can be moved but
    // not tilted.
    p.pair(0.62f, 0.3f + f, 0.05f, 0.95f, 0.04f, 0.46f, 0x2A231E);
    p.add(0, 0.2f, 0.48f, 0.26f, 0.04f, 0.24f, 0x2A231E);
}

void eel(Parts& p, float t) {
    // Seven segments from head to tail, narrowing from 0.26 to 0.116. They are 0.3 apart but 0.32
    // long, so neighbours overlap lengthwise. Each one's sine lags 0.9 radians behind the one in
    // front, which sends the sideways wave down the body towards the tail.
    for (int k = 0; k < 7; ++k) {
        const float fk = static_cast<float>(k), side = 0.26f - 0.024f * fk;
        p.add(0.14f * std::sin(6 * t - 0.9f * fk), 0.1f, -0.8f + 0.3f * fk, side, side, 0.32f,
              k % 2 ? 0x3A7076 : 0x2E5A5E);
    }
    p.pair(0.07f, 0.24f, -0.97f, 0.05f, 0.05f, 0.02f, 0xF2E25A);
}

void watcher(Parts& p, float t) {
    const float b = 0.08f * std::sin(1.3f * t);
    p.add(0, 0.4f + b, 0, 1.2f, 0.8f, 1, 0x6E687E);
    p.add(0, 1.1f + b, 0, 2.1f, 1.7f, 1.5f, 0xB4AEC2);
    p.add(0, 1.5f + b, -0.78f, 1.3f, 0.8f, 0.06f, 0x8A8498);
    p.add(0, 2.75f + b, 0, 1.4f, 1.3f, 1.3f, 0xC8C2D4);
    // Three nested plates make the eye. Their front faces are at -0.69, -0.72 and -0.75, so each
    // smaller one stands in front of the last and none is hidden.
    p.add(0, 3 + b, -0.67f, 0.8f, 0.62f, 0.04f, 0xFFF4C8);
    p.add(0, 3.1f + b, -0.7f, 0.4f, 0.42f, 0.04f, 0x8A4AD8);
    p.add(0, 3.2f + b, -0.73f, 0.16f, 0.2f, 0.04f, 0x120A22);
    p.add(-0.56f, 4.05f + b, 0, 0.2f, 0.34f, 0.2f, 0x8CF0FF);
    p.add(0, 4.05f + b, 0, 0.2f, 0.48f, 0.2f, 0x8CF0FF);
    p.add(0.56f, 4.05f + b, 0, 0.2f, 0.34f, 0.2f, 0x8CF0FF);
    // The minus sign makes the arms sink as the body rises.
    p.pair(1.62f, 0.9f - b, -0.1f, 0.72f, 1.8f, 0.8f, 0x9C96AC);
    for (int k = 0; k < 8; ++k) {
        // Eight boxes circle the body 45 degrees apart at radius 2.9, taking about 7 seconds a
        // turn (2 pi / 0.9). Adding k to the height's sine puts them at different heights between
        // 0.8 and 2.2.
        const float fk = static_cast<float>(k), a = 0.9f * t + fk * kPi / 4;
        p.add(2.9f * std::cos(a), 1.5f + 0.7f * std::sin(1.7f * t + fk), 2.9f * std::sin(a), 0.34f, 0.34f, 0.34f,
              k % 2 ? 0xC8C2D4 : 0x8A4AD8);
    }
}

void tidemother(Parts& p, float t) {
    p.add(0, 0.7f, 0.3f, 3, 2.3f, 2.3f, 0x7A5E8E);
    p.add(0, 1, 1.4f, 2.2f, 1.7f, 0.7f, 0x8E6EA2);
    p.add(0, 1.3f, 1.85f, 1.3f, 1.1f, 0.4f, 0xA482B8);
    p.add(0, 0.5f, -0.86f, 2.2f, 1.9f, 0.14f, 0xD8C8A8);
    p.add(0, 1, -0.96f, 1, 0.9f, 0.06f, 0xFFF4C8);
    p.add(0, 1.14f, -1, 0.52f, 0.56f, 0.05f, 0x1C8A9E);
    p.add(0, 1.26f, -1.04f, 0.18f, 0.28f, 0.04f, 0x08181E);
    p.add(-1.1f, 2.9f, 0.1f, 0.3f, 0.7f, 0.3f, 0xE86A9A);
    p.add(0, 3, 0.3f, 0.34f, 0.8f, 0.34f, 0xF29A5E);
    p.add(1.1f, 2.9f, 0.1f, 0.3f, 0.7f, 0.3f, 0xE86A9A);
    for (int k = 0; k < 6; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / 6;
        // The six tentacles are rooted on an ellipse 60 degrees apart, pushed 0.7 towards the
        // front. Each starts its sway one radian after the previous one, so they do not move
        // together.
        const float x = 1.2f * std::cos(a), z = 0.5f * std::sin(a) - 0.7f, phase = static_cast<float>(k) + 1.1f * t;
        // Each segment hangs 0.42 below the last, exactly its height, so the chain has no vertical
        // gaps; the fifth starts at 0.5 - 4 * 0.42 = -1.18, below the feet. The sway grows with j,
        // up to 0.48 at the tip, while the width shrinks from 0.32 to 0.14.
        for (int j = 0; j < 5; ++j) {
            const float fj = static_cast<float>(j), side = 0.32f - 0.045f * fj;
            const uint32_t colour = j % 2 ? 0x74588C : 0x5E4A72;
            // The root stays fixed to the body. The general formula gives the same place when fj
            // is 0, so this case only skips the sine.
            if (j == 0)
                p.add(x, 0.5f, z, side, 0.42f, side, colour);
            else
                p.add(x + 0.12f * fj * std::sin(phase + 0.8f * fj), 0.5f - 0.42f * fj, z - 0.14f * fj, side, 0.42f, side,
                      colour);
        }
    }
}

// Red is the top byte: 0xF2A7A4 becomes 242, 167 and 164 over 255, about 0.95, 0.65 and 0.64. It
// is a plain division, with no gamma conversion.
Vec3f rgb(uint32_t colour) {
    return {static_cast<float>(colour >> 16 & 0xFF) / 255.0f, static_cast<float>(colour >> 8 & 0xFF) / 255.0f,
            static_cast<float>(colour & 0xFF) / 255.0f};
}

}  // namespace

std::vector<ModelPart> mob_model_parts(const ClientMob& mob, float t) {
    Parts p;
    // The largest model has 40 parts, the tidemother's 10 body boxes and 6 tentacles of 5, so no
    // kind makes the list grow again.
    p.list.reserve(40);
    // A new kind needs its own case here; without one the default quietly draws it as a pig.
    switch (mob.kind) {
        case MobKind::Cow: cow(p); break;
        case MobKind::Sheep: sheep(p); break;
        case MobKind::Chicken: chicken(p); break;
        case MobKind::Zombie: zombie(p); break;
        case MobKind::Spider: spider(p); break;
        case MobKind::Villager: villager(p, mob.shade); break;
        case MobKind::Deer: deer(p); break;
        case MobKind::Boar: boar(p); break;
        case MobKind::Badger: badger(p); break;
        case MobKind::Goose: goose(p); break;
        case MobKind::Scarecrow: scarecrow(p); break;
        case MobKind::Troll: troll(p); break;
        case MobKind::Mandrake: mandrake(p); break;
        case MobKind::Stalker: stalker(p); break;
        case MobKind::Wisp: wisp(p, t, mob.position); break;
        case MobKind::Sentinel: sentinel(p); break;
        case MobKind::SkyJelly: sky_jelly(p, t, mob.position); break;
        case MobKind::Watcher: watcher(p, t); break;
        case MobKind::Toad: toad(p); break;
        case MobKind::Hedgehog: hedgehog(p); break;
        case MobKind::Vulture: vulture(p, t, mob.position); break;
        case MobKind::Eel: eel(p, t); break;
        case MobKind::Crab: crab(p); break;
        case MobKind::CoralGuard: coral_guard(p); break;
        case MobKind::Tidemother: tidemother(p, t); break;
        case MobKind::Pig:
        default: pig(p); break;
    }
    // The move is needed because list is a member of p: returning it by name would copy the
    // vector.
    return std::move(p.list);
}

void draw_mob_model(std::vector<ColorVertex>& out, const ClientMob& mob, float t, Instant now) {
    const std::vector<ModelPart> parts = mob_model_parts(mob, t);
    const float w = std::sin(mob.walk_phase);
    float sink = 0, tint = 0;
    // Death takes precedence over a hurt flash. The body sinks evenly to 0.5 over 0.6 seconds and
    // then stays there: 0.3 seconds after death it is 0.25 down. Removing the mob is not done
    // here.
    if (mob.died_at) {
        sink = std::min(seconds_since(*mob.died_at, now) / 0.6f, 1.0f) * 0.5f;
        tint = 0.7f;
    } else if (mob.hurt > 0) {
        tint = 0.55f;
    }
    const Turn turn(mob.yaw);
    const auto& [x, y, z] = mob.position;
    const bool legs_rise = mob.kind == MobKind::Spider;
    for (const ModelPart& part : parts) {
        // This binding is a copy, so the swing changes only the position being drawn.
        auto [ox, oy, oz] = part.offset;
        if (part.swing != 0) {
            if (legs_rise)
                oy += part.swing * 0.06f * w;
            else
                oz += part.swing * 0.12f * w;
        }
        const Vec3f c = rgb(part.colour);
        // Red moves towards 0.9 while green and blue fade, so dark creatures also turn visibly
        // red. At tint 0.7 a red of 0.2 becomes 0.2 + 0.7 * 0.7 = 0.69 and a green of 0.5 becomes
        // 0.15; at tint 0 the colour is unchanged.
        const Vec3f drawn{c[0] + (0.9f - c[0]) * tint, c[1] * (1 - tint), c[2] * (1 - tint)};
        // Turning the offset carries the part around the creature's centre, and passing the yaw to
        // push_box turns the box itself; leaving out either would pull the model apart. The swing
        // is added before this so that it follows the creature's heading. Sinking is vertical and
        // needs no turn.
        const auto [dx, dz] = turn.apply(ox, oz);
        push_box(out, {x + dx, y + oy - sink, z + dz}, part.size, mob.yaw, drawn);
    }
}

}  // namespace quervel
