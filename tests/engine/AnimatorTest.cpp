/*
 * Checks the Animator's named parameters, its one-shot triggers, and the states it plays on
 * numbered layers.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

TEST(Animator, TriggersStayUntilConsumedOrReset) {
    Animator a;
    a.SetTrigger("activar_message_gral");
    a.SetTrigger("other");
    EXPECT_TRUE(a.GetTrigger("activar_message_gral"));
    EXPECT_TRUE(a.ConsumeTrigger("activar_message_gral"));
    // The first consume already cleared the trigger, so a second one finds nothing.
    EXPECT_FALSE(a.ConsumeTrigger("activar_message_gral"));
    a.SetTrigger("activar_message_gral");
    a.ResetTrigger("activar_message_gral");
    EXPECT_FALSE(a.GetTrigger("activar_message_gral"));
    EXPECT_TRUE(a.GetTrigger("other"));
    a.SetBool("flag", true);
    a.ResetAllTriggers();
    EXPECT_FALSE(a.GetTrigger("other"));
    EXPECT_TRUE(a.GetBool("flag"));  // only triggers are reset
    EXPECT_TRUE(a.HasParameter("other", AnimatorParameterType::Trigger));
}

TEST(Animator, ParametersKeepTheirKind) {
    Animator a;
    a.SetFloat("porcentaje", 0.25f);
    // 16777217 is 2^24 + 1, the first whole number a float can't hold, so storing integers as
    // floats would fail below.
    a.SetInteger("combo", 16777217);
    a.SetBool("porcentaje", true);  // refused: it is a float
    EXPECT_EQ(a.GetFloat("porcentaje"), 0.25f);
    EXPECT_FALSE(a.GetBool("porcentaje"));
    EXPECT_EQ(a.GetInteger("combo"), 16777217);
    EXPECT_EQ(a.GetFloat("missing"), 0.0f);
    EXPECT_FALSE(a.HasParameter("missing"));
}

TEST(Animator, PlayingStatesAndNormalisedTime) {
    Animator a;
    EXPECT_EQ(a.CurrentState().name, "");
    a.SetStateLength("Bailar", 2.0f);
    a.Play("Bailar");
    a.Play("Saltar", 1, 0.5f);
    a.Update(1.0f);
    EXPECT_TRUE(a.IsInState("Bailar"));
    // One second of a 2-second state is 0.5. "Saltar" has no length set and goes from 0.5 to 1.5,
    // so it counts as one second long and isn't wrapped at 1.
    EXPECT_FLOAT_EQ(a.CurrentState(0).normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(a.CurrentState(1).normalizedTime, 1.5f);
    a.enabled = false;
    a.Update(1.0f);
    EXPECT_FLOAT_EQ(a.CurrentState(0).normalizedTime, 0.5f);
    a.Play("Bailar", 0, -1.0f);  // from the start again
    EXPECT_EQ(a.CurrentState(0).normalizedTime, 0.0f);
    // Asking about a layer where nothing was played is allowed and answers false.
    EXPECT_FALSE(a.IsInState("Bailar", 5));
}

}  // namespace
}  // namespace rieles
