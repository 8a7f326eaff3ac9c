// The stance side of a step: the stance hip path, the stance leg through its three
// sub-phases (heel rocker, foot flat and heel-off, the trailing leg's push-off), each
// frame's time and state, and the pelvis and trunk determinants of the gait.
#include <cmath>

#include "ctb_spline.h"
#include "gtc_gaitor.h"
#include "gtm_geometry.h"

namespace gtm {

// Shortest virtual stance leg of the step: gait_determinants starts it at the full leg length, and
// stance_1 and stance_2 lower it.
float w_min;

namespace {

constexpr double kTwoDegrees = 0.034906584444444444;
constexpr double k65Degrees = 1.1344639944444443;
constexpr float kHeelRolling = 6.283185f;   // foot flag while the heel rolls down
// Added to tcur for each computed frame, so thirty frames give 0.9999 s and not a full second.
constexpr float kOneFrame = 0.03333f;

// Module values of the stance side.
float lead[3];   // knee, ankle, toe
float tail[3];
// Chosen by virtual_leg before it calls the stance code: lead for the standing leg, tail for the
// one pushing off. The sub-phases read and write through it, so the same code can serve both legs.
float* leadtail = lead;
float delta3_knee, delta3_ankle;
int32_t rotate_heel;
// A frame index, not a yes/no flag: the frame in which the foot came down flat. next_stance takes
// the new ankle position from that stance frame.
int32_t flat_on_ground;
// Set by stance_1 when it hands a frame over, telling stance_2 that the virtual leg of that frame
// is already stored.
int32_t first_stance_2;
// Length limit for the leg in stance_2: first stancel1_max, then the length used in the frame
// before.
float l_old;
// Heel-to-knee distance and its angle to the shank at the knee. Both are worked out once, in frame
// 0 of the heel rocker, because the ankle angle they depend on is held.
float lp, eps1;
// Turning points of the pelvis: the frame where the sideways shift stops growing, where the swing
// hip stops falling, and where it is level with the stance hip again.
int32_t frnum_incdec, frnum_list_max, frnum_max_ty;
// Where the push-off last put the ball and the ankle; a frame whose circles have no
// point keeps them.
coord2 ball_previous, ankle3_previous;

enum { kKnee = 0, kAnkle = 1, kToe = 2 };

float leg_length() { return body[GTM_BODY_LEG_LENGTH]; }

coord2 hip_of(const leg_data* leg, int32_t i)
{
    return coord2{leg[i].hip_x, leg[i].hip_y};
}

bool start_state()
{
    return state == GTM_STATE_START;
}

bool stop_state()
{
    return state == GTM_STATE_STOP;
}

// The stance virtual leg's length from the hip to the heel circle, with the ankle at
// the wanted heel-strike angle.
float heel_rocker_length(float g)
{
    // gamma lies at the knee between the thigh and the heel line, and eps1 between the heel line
    // and the shank. Their sum is the whole knee angle, whose opposite side is hip to ankle.
    float gamma = angle_between(thigh(), lp, g);
    return third_side(thigh(), shank(), eps1 + gamma);
}

// The ball flat on the ground behind the toe tip, and the knee that reaches it.
coord2 ball_flat_and_knee(const coord2& toe_tip, leg_data* leg, int32_t i)
{
    float t = thigh(), s = shank();
    coord2 ball{toe_tip.x - e(GTM_BODY_TOE_LENGTH), e(GTM_BODY_ANKLE_HEIGHT) + toe_tip.y - e(GTM_BODY_BALL_DROP)};
    coord2 hip = hip_of(leg, i);
    float hb = distance(hip.x, hip.y, ball.x, ball.y);
    float e13 = e(GTM_BODY_ANKLE_TO_BALL);
    // The ankle angle fixes the knee-to-ball line k. The inner knee angle is thigh-to-k less
    // k-to-shank, and the flexion is pi minus that. It also goes into leadtail, so that later
    // increments start from the solved knee.
    float k = third_side(s, e13, e(GTM_BODY_BALL_ANGLE) + GTM_PI + leg[i].ankle_angle);
    leadtail[kKnee] = float((angle_between(k, s, e13) + GTM_PI) - angle_between(t, k, hb));
    leg[i].knee_angle = leadtail[kKnee];
    return ball;
}

} // namespace

// These values outlive a step, since lead becomes the next step's tail. Clearing them keeps a new
// walk from inheriting the posture of the last one.
void gtm_phases_reset_stance()
{
    w_min = 0;
    for (int k = 0; k < 3; ++k) lead[k] = tail[k] = 0;
    leadtail = lead;
    delta3_knee = delta3_ankle = 0;
    rotate_heel = flat_on_ground = first_stance_2 = 0;
    l_old = lp = eps1 = 0;
    frnum_incdec = frnum_list_max = frnum_max_ty = 0;
    ball_previous = ankle3_previous = coord2{0, 0};
}

// Returns the number of points, or -1 when the circles lie apart; 0 means one inside the other or
// a shared centre. Callers react differently to "too far" and "too close". For two points, out[0]
// has the larger x, or is the higher one when the centres are level.
int32_t circle_intersect(const coord2& c1, float r1, const coord2& c2, float r2, coord2 out[2])
{
    float x1 = c1.x, y1 = c1.y, x2 = c2.x, y2 = c2.y;
    float d = distance(x1, y1, x2, y2);
    if (d == 0 || d < r1 - r2 || d < r2 - r1) return 0;
    if (d > r1 + r2) return -1;

    // Subtracting the circle equations leaves the line A x + B y = C through both points. Centres
    // (0,0) and (8,0) with radii 5 give A = -16, B = 0, C = -64, so x = 4 and y = 3 or -3.
    float A = 2 * (x1 - x2);
    float B = 2 * (y1 - y2);
    float C = x1 * x1 - x2 * x2 + y1 * y1 - y2 * y2 + r2 * r2 - r1 * r1;
    if (d == r1 + r2 || d == r1 - r2 || d == r2 - r1) {
        if (A != 0) {
            float y = ((C / A - x1) * (B / A) + y1) / ((B / A) * (B / A) + 1);
            out[0] = coord2{(C - y * B) / A, y};
        } else {
            out[0] = coord2{x1, y1 <= y2 ? y2 - r2 : y1 - r1};
        }
        return 1;
    }
    if (B != 0) {
        float k = (A / B) * (A / B) + 1;
        float m = (x1 + C * A / (B * B) - y1 * A / B) / k;
        float q = m_sqrtf(m * m - (x1 * x1 + y1 * y1 - r1 * r1 + (C / B) * (C / B) - 2 * y1 * C / B) / k);
        out[0].x = m + q;
        out[1].x = m - q;
        out[0].y = (C - out[0].x * A) / B;
        out[1].y = (C - out[1].x * A) / B;
    } else {
        float x = C / A;
        float q = m_sqrtf(y1 * y1 - (y1 * y1 + x1 * x1 - r1 * r1 + (C / A) * (C / A) - 2 * x1 * C / A));
        out[0] = coord2{x, y1 + q};
        out[1] = coord2{x, y1 - q};
    }
    return 2;
}

// Closes the hip-knee-ankle triangle for a virtual leg of length l at angle a. Flexion is the
// outer knee angle, hence the sum of the other two. With thigh, shank and l all 0.4 m and a = 0,
// the hip angle is -60 degrees and the knee 120.
void thigh_shank(float l, float a, leg_data* leg, int32_t i)
{
    float t = thigh(), s = shank(), L = leg_length();
    // A length at or over the limit is recorded as an error but still yields a pose, at the full
    // leg length.
    if (l >= L) {
        gtc_gaitor_error_set(GTC_ERROR_BAD_KEYFRAME);
        l = L;
    }
    float beta = angle_between(l, t, s);    // at the hip
    float alpha = angle_between(l, s, t);   // at the ankle
    leg[i].hip_angle = a - beta;
    leg[i].knee_angle = beta + alpha;
}

// Each segment moves the window of four keys and three frame counts on by one, while i runs
// through all three, so no frame is skipped or filled twice. It may be run again after a key
// changes, as stance_1 does.
void ctb_create_hip(leg_data* leg)
{
    const stance_hip_number* h = stance_hip;
    int32_t i = fr_num;

    // Segment from heel strike to the end of double support.
    {
        float px[4] = {h[3].f, h[8].f, h[11].f, h[0].f};
        float py[4] = {h[4].f, h[9].f, h[12].f, h[1].f};
        int32_t n[3] = {h[10].i, h[13].i + 1, h[2].i};
        for (; i < h[13].i && i < GTM_FRAMES; ++i) {
            // The i + 1 puts the segment's last frame exactly at s = 1: four frames give 0.25,
            // 0.5, 0.75 and 1.
            float s = float(i + 1) / float(h[13].i);
            leg[i].hip_x = ctb_eval(px, n, s);
            leg[i].hip_y = ctb_eval(py, n, s);
        }
    }
    // On to mid-stance.
    {
        float px[4] = {h[8].f, h[11].f, h[0].f, h[5].f};
        float py[4] = {h[9].f, h[12].f, h[1].f, h[6].f};
        int32_t n[3] = {h[13].i + 1, h[2].i, h[7].i};
        for (int32_t c = 1; i < h[13].i + h[2].i && i < GTM_FRAMES; ++i, ++c) {
            float s = float(c) / float(h[2].i);
            leg[i].hip_x = ctb_eval(px, n, s);
            leg[i].hip_y = ctb_eval(py, n, s);
        }
    }
    // On to the next heel strike.
    {
        float px[4] = {h[11].f, h[0].f, h[5].f, h[14].f};
        float py[4] = {h[12].f, h[1].f, h[6].f, h[15].f};
        int32_t n[3] = {h[2].i, h[7].i, h[16].i};
        for (int32_t c = 1; i <= frnum_impact && i < GTM_FRAMES; ++i, ++c) {
            // A planned count of 0 would divide by zero, so frames that still remain up to the
            // impact take the segment's end.
            float s = h[7].i == 0 ? 1.0f : float(c) / float(h[7].i);
            leg[i].hip_x = ctb_eval(px, n, s);
            leg[i].hip_y = ctb_eval(py, n, s);
        }
    }
}

// Places the ankle, first on a circle round the heel and then flat, and derives the leg from the
// hip-to-ankle line. Returns 0 when the frame got no leg angles. On 1 the phase may have moved on,
// and stance_2 must then finish the frame.
int32_t stance_1(int32_t i, leg_data* leg)
{
    float t = thigh(), s = shank(), L = leg_length();
    float e12 = e(GTM_BODY_ANKLE_TO_HEEL);
    coord2 hip = hip_of(leg, i);
    coord2 heel{x_heel, y_heel};
    stance_data& frame = st[i];
    float length = 0;
    float ankle_turn = GTM_STANDING_ANKLE;
    bool H = false;

    if (rotate_heel) {
        if (i == 0) {
            lp = third_side(e12, s, e(GTM_BODY_HEEL_ANGLE) - theta5_des);
            eps1 = angle_between(lp, s, e12);
        }
        if (stop_state()) {
            length = e(GTM_BODY_STRIKE_HIP_TO_ANKLE);
            H = false;
        } else {
            float g = distance(hip.x, hip.y, heel.x, heel.y);
            // Beyond t + lp the thigh and the heel line cannot meet even when stretched, so the
            // leg counts as fully extended. H marks that the ankle is held at theta5_des.
            length = g >= t + lp ? L : heel_rocker_length(g);
            H = true;
        }

        coord2 points[2];
        int32_t found = circle_intersect(hip, length, heel, e12, points);
        if (found == 0) {
            // The heel circle lies inside the leg's reach: lower the hip path until it
            // meets, and let the following frames use the rebuilt path.
            gtc_gaitor_error_set(GTC_ERROR_CIRCLE_INTERSECT);
            // Each try adds 10 and 150 is the last, so a start at 0 allows at most fifteen. Key 12
            // moves from element 6 by c / 5 times the difference to element 1, away from element
            // 1: c = 10 gives twice that difference.
            int32_t c = int32_t(gait[GTM_GAIT_HIP_LOWERING]);
            do {
                gtc_gaitor_error_set(GTC_ERROR_CIRCLE_INTERSECT);
                c += 10;
                if (c > 149) {
                    gtc_gaitor_error_set(GTC_ERROR_ITERATIONS_EXCEEDED);
                    c = 150;
                }
                stance_hip[12].f = stance_hip[6].f + (c * (stance_hip[1].f - stance_hip[6].f)) / -5;
                ctb_create_hip(leg);
                // The rebuild has overwritten the hip positions from fr_num on, so the copy read
                // at the top is out of date.
                hip = hip_of(leg, i);
                length = heel_rocker_length(distance(hip.x, hip.y, heel.x, heel.y));
                found = circle_intersect(hip, length, heel, e12, points);
            } while (found <= 0 && c < 150);
            return 0;
        }
        // Of two crossings the forward one is taken, because the ankle stands ahead of the heel.
        coord2 ankle;
        if (found == 1)
            ankle = points[0];
        else if (found == 2)
            ankle = points[0].x >= points[1].x ? points[0] : points[1];
        else   // apart: the ankle stays where it was
            ankle = coord2{st[i > 0 ? i - 1 : 0].ankle_x, st[i > 0 ? i - 1 : 0].ankle_y};
        frame.ankle_x = ankle.x;
        frame.ankle_y = ankle.y;
        leg[i].foot_flag = kHeelRolling;
        // With the length fixed, the ankle angle has to come from the slope of the heel-to-ankle
        // line. At the slope of a flat foot this gives minus a right angle, the standing value.
        if (!H)
            ankle_turn = float((e(GTM_BODY_HEEL_ANGLE) - GTM_RIGHT_ANGLE) - m_acosf(ratio(ankle.x - x_heel, e12)));
        // The rocker ends here, and the same frame goes on into the flat-foot block, which
        // replaces the ankle, flag and length just written.
        if (ankle.y <= e(GTM_BODY_ANKLE_HEIGHT)) {
            rotate_heel = 0;
            flat_on_ground = i;
        }
    }
    if (!rotate_heel) {
        frame.ankle_x = e(GTM_BODY_HEEL_BACK) + x_heel;
        frame.ankle_y = e(GTM_BODY_ANKLE_HEIGHT);
        leg[i].foot_flag = 0;
        ankle_turn = GTM_STANDING_ANKLE;
        H = false;
        length = distance(hip.x, hip.y, frame.ankle_x, frame.ankle_y);
    }

    frame.virtual_leg_length = length;
    frame.virtual_leg_angle = m_asinf(ratio(hip.x - frame.ankle_x, length));
    float previous = i == 0 ? L : st[i - 1].virtual_leg_length;
    if (length < w_min) w_min = length;
    // An unchanged length counts as shortening, and frame 0 is compared with the full leg.
    frame.lengthening_sign = length > previous ? 1 : -1;

    // A shortening leg stays in this sub-phase whatever its angle. A lengthening one must be
    // within stancel1_max, from which a stopping step is exempt, and below the ball angle;
    // otherwise the heel has to lift.
    if (frame.lengthening_sign == -1 ||
        ((length <= stancel1_max || stop_state()) && frame.virtual_leg_angle < e(GTM_BODY_BALL_ANGLE))) {
        thigh_shank(length, frame.virtual_leg_angle, leg, i);
        // On a flat foot the ankle cancels the lean of the shank: hip -0.2 and knee 0.3 give
        // -1.5708 - 0.1 = -1.6708.
        leg[i].ankle_angle = H ? theta5_des : ankle_turn - (leg[i].hip_angle + leg[i].knee_angle);
        leadtail[kToe] = 0;
        leg[i].toe_angle = 0;
    } else {
        leg[i].phase = GTM_PHASE_STANCE_2;
        first_stance_2 = 1;
        l_old = stancel1_max;
    }
    return 1;
}

// Heel-off as a turn of the foot about the ball. The toe bend, negative as the heel rises, is
// solved first; the lifted ankle then gives the leg length l and the turn u of the leg line at the
// hip.
void stance_2(int32_t i, leg_data* leg)
{
    float e13 = e(GTM_BODY_ANKLE_TO_BALL), e18 = e(GTM_BODY_BALL_ANGLE);
    coord2 hip = hip_of(leg, i);
    stance_data& frame = st[i];
    if (!first_stance_2) {
        frame.ankle_x = e(GTM_BODY_HEEL_BACK) + x_heel;
        frame.ankle_y = e(GTM_BODY_ANKLE_HEIGHT);
        float length = distance(hip.x, hip.y, frame.ankle_x, frame.ankle_y);
        frame.virtual_leg_length = length;
        frame.virtual_leg_angle = m_asinf(ratio(hip.x - frame.ankle_x, length));
        if (length < w_min) w_min = length;
        float previous = i == 0 ? leg_length() : st[i - 1].virtual_leg_length;
        frame.lengthening_sign = length < previous ? -1 : 1;
    }
    float length = frame.virtual_leg_length;
    float angle = frame.virtual_leg_angle;
    float previous_toe = leadtail[kToe];

    float l = length;
    float toe = 0;
    bool F = false;
    // Twice the excess over the ball angle is the bend that moves the ankle exactly along the
    // virtual leg, so only the length changes, by the chord of the turn, and u stays 0. An excess
    // of 0.02 rad gives a toe of -0.04.
    if (angle >= e18) {
        toe = 2 * (e18 - angle);
        F = toe - previous_toe > -kTwoDegrees;
        l = float(length + 2 * e13 * std::sin(toe / 2.0));
    }
    float u = 0;
    // Rather than lengthen, the leg keeps its last length and the toe bends. In the triangle hip,
    // ball, ankle, a shorter side opposite the ball closes the angle there from mu, and the
    // difference is the bend.
    if (l > l_old) {
        l = l_old;
        F = false;
        float k = third_side(e13, length, (GTM_RIGHT_ANGLE - angle) + e18);   // hip to ball
        float mu = angle_between(k, e13, length);
        // Leg and foot laid end to end do not span hip to ball, so no triangle exists and the
        // fixed bend below is used.
        if (e13 + l_old <= k) {
            F = true;
        } else {
            toe = angle_between(k, e13, l_old) - mu;
            if (toe - previous_toe > -kTwoDegrees && !first_stance_2)
                F = true;
            else
                u = float((angle + GTM_RIGHT_ANGLE) - mu - e18 - angle_between(k, l_old, e13));
        }
    }
    // F is set mainly when the solved bend adds less than two degrees, and the toe then advances
    // by exactly two: from -0.10, a solved -0.12 becomes about -0.135. Length and hip turn are
    // solved again from the chord n.
    if (F) {
        // The toes bend by at most two degrees a frame.
        toe = float(previous_toe - kTwoDegrees);
        float n = float(2 * e13 * std::sin(toe / -2.0));
        l = third_side(length, n, (e18 - angle) + toe / -2.0);
        u = angle_between(l, length, n);
    }
    thigh_shank(l, angle - u, leg, i);
    leg[i].ankle_angle = float(-(leg[i].hip_angle + leg[i].knee_angle) - GTM_RIGHT_ANGLE - toe);
    leg[i].toe_angle = toe;
    leg[i].foot_flag = 0;
    first_stance_2 = 0;
    l_old = l;
    leadtail[kToe] = toe;
}

// Knee and ankle follow per-frame increments, while toe and hip are solved so that the toe tip
// stays at P. If the ball cannot reach, the ankle and then the knee give way, and the rest is
// planned again towards an ankle of -65 degrees at frnum_endds.
void stance_3(int32_t i, leg_data* leg)
{
    float t = thigh(), s = shank();
    float e13 = e(GTM_BODY_ANKLE_TO_BALL), e14 = e(GTM_BODY_BALL_TO_TOE), e18 = e(GTM_BODY_BALL_ANGLE);
    coord2 P{e(GTM_BODY_BALL_FORWARD) + x_ankle_old + e(GTM_BODY_TOE_LENGTH), e(GTM_BODY_HEEL_HEIGHT)};
    leg[i].phase = GTM_PHASE_STANCE_3;
    leadtail[kAnkle] += delta3_ankle;
    leadtail[kKnee] += delta3_knee;
    leg[i].ankle_angle = leadtail[kAnkle];
    leg[i].knee_angle = leadtail[kKnee];
    if (i == 0) ball_previous = coord2{P.x - e(GTM_BODY_TOE_LENGTH), e(GTM_BODY_ANKLE_HEIGHT) + P.y - e(GTM_BODY_BALL_DROP)};

    coord2 hip = hip_of(leg, i);
    float l = 0, phi = 0, b = 0;
    auto leg_from_knee = [&] {
        l = third_side(t, s, GTM_PI - leg[i].knee_angle);
        phi = angle_between(l, s, t);
    };
    // Uses l and phi, so leg_from_knee must run first whenever the knee has changed.
    auto ball_reach = [&] { b = third_side(l, e13, leg[i].ankle_angle + GTM_PI + phi + e18); };
    leg_from_knee();
    ball_reach();

    coord2 points[2];
    coord2 ball = ball_previous;
    int32_t found = circle_intersect(hip, b, P, e14, points);
    bool flat = false;
    if (found == 0) {
        flat = true;
    } else if (found == -1) {
        // The ball cannot reach the ground: open the ankle, then straighten the knee.
        delta3_ankle = -std::fabs(delta3_ankle);
        // The cap at -e18 ends this search; with a zero increment it would never end, hence the
        // last test.
        while (found <= 0 && e18 < -leg[i].ankle_angle && delta3_ankle != 0) {
            leadtail[kAnkle] -= delta3_ankle;
            if (leadtail[kAnkle] > -e18) leadtail[kAnkle] = -e18;
            leg[i].ankle_angle = leadtail[kAnkle];
            ball_reach();
            found = circle_intersect(hip, b, P, e14, points);
        }
        // Spreads what is left over the remaining frames: an ankle at -1.0 with four frames to go
        // gets about -0.034 a frame. The last frame has none left to divide by.
        if (i != frnum_endds) delta3_ankle = float((-k65Degrees - leadtail[kAnkle]) / (frnum_endds - i));
        if (found <= 0) {
            delta3_knee = std::fabs(delta3_knee);
            while (found <= 0 && leg[i].knee_angle > 0 && delta3_knee != 0) {
                leadtail[kKnee] -= delta3_knee;
                if (leadtail[kKnee] < 0) leadtail[kKnee] = 0;
                leg[i].knee_angle = leadtail[kKnee];
                leg_from_knee();
                ball_reach();
                found = circle_intersect(hip, b, P, e14, points);
            }
            if (found <= 0) gtc_gaitor_error_set(GTC_ERROR_CIRCLE_INTERSECT);
        }
    }
    if (found == 1) ball = points[0];
    // The second crossing has the smaller x, which puts the ball behind the toe tip.
    if (found == 2) ball = points[1];
    if (found > 0 && ball.y < e(GTM_BODY_ANKLE_HEIGHT) - e(GTM_BODY_BALL_DROP)) flat = true;
    if (flat) {
        ball = ball_flat_and_knee(P, leg, i);
        leg_from_knee();
    }
    ball_previous = ball;

    // Plan the knee that the push-off reaches at the end of double support.
    if (i != frnum_endds) {
        coord2 hip_end = hip_of(leg, frnum_endds);
        float reach = distance(hip_end.x, hip_end.y, ball.x, ball.y);
        float k2 = third_side(s, e13, (e18 + GTM_PI) - k65Degrees);
        // When the hip is too far from the ball for the final ankle angle, the planned knee is
        // straight.
        stance3_knee = t + k2 <= reach ? 0.0f : float(GTM_PI - angle_between(t, k2, reach));
        delta3_knee = float((stance3_knee - leadtail[kKnee]) / (frnum_endds - i));
    }

    coord2 ankle = ankle3_previous;
    int32_t ankle_found = circle_intersect(hip, l, ball, e13, points);
    if (ankle_found == 1) ankle = points[0];
    if (ankle_found == 2) ankle = points[1];
    if (ankle_found == 0) gtc_gaitor_error_set(GTC_ERROR_CIRCLE_INTERSECT);
    // In frame 0 the remembered point belongs to an earlier push-off, so the ankle the leg stood
    // on is used instead.
    if (i == 0 && ankle_found <= 0) ankle = coord2{x_ankle_old, y_ankle_old};
    ankle3_previous = ankle;

    float reach = distance(P.x, P.y, ankle.x, ankle.y);
    if (e13 + e14 <= reach) {
        // The foot would have to stretch: keep the previous frame's toe and hip.
        if (i > 0) {
            leg[i].toe_angle = leg[i - 1].toe_angle;
            leg[i].hip_angle = leg[i - 1].hip_angle;
        }
        return;
    }
    leg[i].toe_angle = float((e18 + angle_between(e13, e14, reach) - e(GTM_BODY_TOE_ANGLE)) - GTM_PI);
    float h = distance(hip.x, hip.y, P.x, P.y);
    float length = st[i].virtual_leg_length;
    // The two angles at the hip, both measured from the hip-to-toe line, give the turn of the leg
    // from the standing ankle to the lifted one. Adding phi and subtracting the flexion then gives
    // the thigh, as in thigh_shank.
    leg[i].hip_angle = (st[i].virtual_leg_angle -
                        (angle_between(h, length, e(GTM_BODY_ANKLE_TO_TOE)) - angle_between(l, h, reach))) +
                       phi - leg[i].knee_angle;
}

// The standing leg (lead_flag 1) must be run before the trailing one: its frame 0 saves the last
// step's final angles into tail, before the impact frame overwrites lead.
int32_t virtual_leg(int32_t i, leg_data* leg, int32_t lead_flag)
{
    if (lead_flag == 0) {
        leadtail = tail;
        if (i == 0) {
            delta3_knee = ratio(stance3_knee - tail[kKnee], frnum_endds);
            delta3_ankle = ratio(-k65Degrees - tail[kAnkle], frnum_endds);
        }
    } else {
        leadtail = lead;
        if (i == 0) {
            for (int k = 0; k < 3; ++k) tail[k] = lead[k];
            lead[kToe] = 0;
        }
    }

    int32_t result = 1;
    // stance_1 may change the phase; the tests below read it again, so stance_2 completes the same
    // frame.
    if (leg[i].phase == GTM_PHASE_STANCE_1 && !stance_1(i, leg)) result = 0;
    if (result == 1) {
        if (leg[i].phase == GTM_PHASE_STANCE_2)
            stance_2(i, leg);
        else if (leg[i].phase == GTM_PHASE_STANCE_3)
            stance_3(i, leg);
    }
    // The phase carries forward also from a frame whose heel geometry did not close,
    // so the next frame runs the stance code and not a phase left from the last step.
    if (i + 1 < GTM_FRAMES) leg[i + 1].phase = leg[i].phase;
    if (result == 0) return 0;
    if (lead_flag == 1 && i == frnum_impact) {
        lead[kKnee] = leg[i].knee_angle;
        lead[kAnkle] = leg[i].ankle_angle;
    }
    return 1;
}

void pelvic_rotation(leg_data* stance_leg, leg_data* swing_leg, float r, int32_t i)
{
    walk_data& frame = walk[i];
    float factor = gait[GTM_GAIT_COUNTER_ROTATION];
    float R, S;
    if (i == 0) {
        R = pelvis_rot_old + r;
        S = factor * (pelvis_rot_old + r);
    } else {
        R = walk[i - 1].pelvis_rotation + r;
        S = walk[i - 1].right_shoulder[1] + factor * r;
    }
    frame.pelvis_rotation = R;
    frame.right_shoulder[1] = S;
    frame.left_shoulder[1] = S;

    float hip_width = body[GTM_BODY_HIP_WIDTH];
    // Forward distance between the hips, with the sign following the direction of turn. A width of
    // 0.2 m, R = -0.1 and r >= 0 put the swing hip about 0.02 m behind the stance hip and the
    // pelvis centre halfway.
    float m = float(r >= 0 ? -hip_width * std::sin(R) : hip_width * std::sin(R));
    swing_leg[i].hip_x = stance_leg[i].hip_x - m;
    frame.pelvis_x = body[GTM_BODY_PELVIS_X] + stance_leg[i].hip_x - m / 2;

    // The lumbar and lower thoracic joints together turn by R, the upper thoracic
    // joints by S; the neck turns the head back.
    for (float& angle : frame.lumbar_y) angle = R / 40;
    // The shares add up: 5/40 + 35/40 = 1 for R, and 3/24 + 21/24 = 1 for S below.
    for (int k = 7; k < 12; ++k) frame.thorax_y[k] = 7 * R / 40;
    frame.thorax_y[6] = 0;
    for (int k = 0; k < 3; ++k) frame.thorax_y[k] = S / 24;
    for (int k = 3; k < 6; ++k) frame.thorax_y[k] = 7 * S / 24;
    frame.right_hip[1] = -R;
    frame.left_hip[1] = -R;
    for (float& angle : frame.cervical_y) angle = S / -7;
    for (float& angle : frame.cervical_x) angle = 0;
}

// With an impact at frame 10 the shift grows in frames 0 to 4, holds in 5 and returns to zero in 6
// to 10. The pelvis height and hip angles are assigned here and only adjusted by pelvic_list,
// which must therefore run later.
void lateral_disp(leg_data* stance_leg, float inc, float dec, int32_t i)
{
    walk_data& frame = walk[i];
    float previous = i > 0 ? walk[i - 1].pelvis_z : 0;
    float Z;
    if (i < frnum_incdec)
        Z = i == 0 ? inc : previous + inc;
    else if (i == frnum_incdec)
        Z = previous;
    else
        Z = previous + dec;
    frame.pelvis_z = Z;

    float t = thigh(), s = shank();
    const leg_data& leg = stance_leg[i];
    float l = third_side(t, s, GTM_PI - leg.knee_angle);
    float v = float(l * std::cos(leg.hip_angle + angle_between(l, t, s)));
    float a = m_asinf(std::fabs(ratio(Z, v)));
    // The ankle height, hip_y - v, stays while the upright part tilts: v = 0.8 m and a total tilt
    // of 0.075 rad lower the pelvis by about 2 mm.
    frame.pelvis_y = float(std::cos(a + stride_width_angle) * v + (leg.hip_y - v));
    if (lateral_disp_sign > 0) a = -a;
    frame.right_hip[2] = -a - stride_width_angle;
    frame.right_ankle[2] = a + stride_width_angle;
    frame.left_hip[2] = stride_width_angle - a;
    frame.left_ankle[2] = a - stride_width_angle;
    frame.right_ankle[1] = -gait[GTM_GAIT_TOE_OUT];
    frame.left_ankle[1] = gait[GTM_GAIT_TOE_OUT];
}

// Builds on the swing hip of the frame before, so frames must come in ascending order. With both
// frame marks at 0 the swing hip equals the stance hip throughout and there is no list.
void pelvic_list(leg_data* stance_leg, leg_data* swing_leg, float down, float up, int32_t i)
{
    float stance_y = stance_leg[i].hip_y;
    if (i > frnum_list_max)
        swing_leg[i].hip_y = i > frnum_max_ty ? stance_y : swing_leg[i - 1].hip_y + up;
    else if (i == 0)
        swing_leg[i].hip_y = stance_y;
    else
        swing_leg[i].hip_y = swing_leg[i - 1].hip_y - down;

    walk_data& frame = walk[i];
    float drop = stance_y - swing_leg[i].hip_y;
    float b = m_asinf(ratio(drop, body[GTM_BODY_HIP_WIDTH]));
    frame.pelvis_y += drop / -2;
    if (lateral_disp_sign > 0) b = -b;
    frame.pelvis_list = -b;
    frame.right_hip[2] -= b;
    frame.left_hip[2] -= b;
    // The lumbar joints together take the list out again.
    frame.lumbar_z[0] = 0;
    frame.lumbar_z[1] = 0;
    frame.lumbar_z[2] = b / 10;
    frame.lumbar_z[3] = 3 * b / 10;
    frame.lumbar_z[4] = 3 * b / 5;
}

// Works in three passes: stance leg and time, then pelvis turn and sideways shift, then pelvic
// list. The list needs the peak of the hip path, which is known only once the second pass has
// ended.
void gait_determinants(leg_data* stance_leg, leg_data* swing_leg)
{
    float f = gait[GTM_GAIT_STEP_FREQUENCY];

    lateral_disp_sign = -lateral_disp_sign;
    // At 110 steps per minute and a stride width of 0.06 m this is about 4.5 mm. Fast, narrow
    // gaits make it negative, which counts as no shift.
    float amplitude = float(-0.00017241 * f + 0.013448 + stride_width / 6);
    float lat = amplitude >= 0 ? lateral_disp_sign * amplitude : 0;

    frnum_incdec = frnum_impact / 2;
    float inc = ratio(lat, start_state() ? frnum_incdec - 1 : frnum_incdec);
    float dec = ratio(-lat, frnum_impact - frnum_incdec);

    float lean = gait[GTM_GAIT_TRUNK_LEAN], amp = gait[GTM_GAIT_TRUNK_FLEXION];
    float down, up;
    // A walking step swings the trunk from lean + amp down to lean - amp at the end of double
    // support and back. A stopping step rises by amp - lean instead, which ends upright at 0.
    if (stop_state()) {
        down = ratio(2 * amp, frnum_endds);
        up = ratio(amp - lean, frnum_impact - frnum_endds);
        st[0].trunk_flexion = lean + amp;
    } else if (start_state()) {
        down = 0;
        up = ratio(amp + lean, frnum_impact);
    } else {
        down = ratio(2 * amp, frnum_endds);
        up = ratio(2 * amp, frnum_impact - frnum_endds);
        st[0].trunk_flexion = lean + amp;
    }

    w_min = leg_length();
    flat_on_ground = 0;
    rotate_heel = fr_num == 0 ? 1 : 0;

    for (int32_t i = fr_num; i <= frnum_impact; ++i) {
        if (virtual_leg(i, stance_leg, 1) != 1) continue;
        if (i > 0) st[i].trunk_flexion = st[i - 1].trunk_flexion + (i > frnum_endds ? up : -down);
        for (float& angle : walk[i].lumbar_x) angle = st[i].trunk_flexion / 5;
        walk[i].state = (i > frnum_endds || start_state()) ? GTM_STATE_WALKING : GTM_STATE_STANCE;
        tcur = tcur + kOneFrame;
        walk[i].time = tcur;
    }
    walk[frnum_impact].state = GTM_STATE_STANCE;

    float r = ratio(pelvis_rot - pelvis_rot_old, start_state() ? frnum_impact - 1 : frnum_impact);
    bool rise_seen = false;
    for (int32_t i = fr_num; i <= frnum_impact; ++i) {
        pelvic_rotation(stance_leg, swing_leg, r, i);
        lateral_disp(stance_leg, inc, dec, i);
        if (i > 0) {
            bool rose = stance_leg[i].hip_y > stance_leg[i - 1].hip_y;
            if (rose && !rise_seen) {
                // The first rise restarts the peak, so a mark from before it, or from the last
                // step, is dropped; afterwards only a higher hip moves it.
                frnum_max_ty = i;
                rise_seen = true;
            } else if (stance_leg[i].hip_y > stance_leg[frnum_max_ty].hip_y) {
                frnum_max_ty = i;
            }
        }
    }
    // Puts the exact target in place of the sum of rounded increments.
    walk[frnum_impact].pelvis_rotation = pelvis_rot;

    float list_down = 0, list_up = 0;
    float factor = gait[GTM_GAIT_PELVIC_LIST];
    if (start_state() || factor <= 0.0001f) {
        frnum_list_max = 0;
        frnum_max_ty = 0;
    } else {
        int32_t lowest = 0;
        for (int32_t k = 1; k < frnum_max_ty; ++k)
            if (stance_leg[k].hip_y < stance_leg[lowest].hip_y) lowest = k;
        // The fall gets at least three frames and the return at least two, which keeps both slopes
        // below finite.
        frnum_list_max = frnum_endds < 3 ? 3 : frnum_endds;
        if (frnum_max_ty - frnum_list_max < 2) frnum_max_ty = frnum_list_max + 2;
        if (frnum_max_ty >= GTM_FRAMES) frnum_max_ty = GTM_FRAMES - 1;
        float y_end = stance_leg[frnum_endds].hip_y;
        // The factor scales the dip: y_end 0.86, lowest 0.84 and factor 0.5 give 0.85.
        float y_low = y_end - factor * (y_end - stance_leg[lowest].hip_y);
        list_down = ratio(stance_leg[0].hip_y - y_low, frnum_list_max);
        list_up = ratio(stance_leg[frnum_max_ty].hip_y - y_low, frnum_max_ty - frnum_list_max);
    }
    for (int32_t i = fr_num; i <= frnum_impact; ++i) pelvic_list(stance_leg, swing_leg, list_down, list_up, i);
}

// The order matters: the hip path feeds the stance leg, and gait_determinants sets the swing hip
// positions from which the push-off is measured.
void next_stance(leg_data* stance_leg, leg_data* swing_leg)
{
    ctb_create_hip(stance_leg);
    gait_determinants(stance_leg, swing_leg);

    if (!start_state()) {
        // The trailing leg pushes off over double support, measured against the ankle
        // it stood on.
        float knee = stance3_knee;
        for (int32_t i = 0; i <= frnum_endds; ++i) {
            // The stance frame is lent to the trailing leg, because stance_3 reads its virtual leg
            // there; the standing leg's values are put back after each frame.
            float length = st[i].virtual_leg_length, angle = st[i].virtual_leg_angle;
            float trailing = distance(swing_leg[i].hip_x, swing_leg[i].hip_y, x_ankle_old, y_ankle_old);
            st[i].virtual_leg_length = trailing;
            st[i].virtual_leg_angle = m_asinf(ratio(swing_leg[i].hip_x - x_ankle_old, trailing));
            virtual_leg(i, swing_leg, 0);
            st[i].virtual_leg_length = length;
            st[i].virtual_leg_angle = angle;
        }
        // stance_3 replans this value as it goes, so the one held before the push-off is restored.
        stance3_knee = knee;
    }
    // Updated last, since the push-off above still needs the previous ankle.
    x_ankle_old = st[flat_on_ground].ankle_x;
    y_ankle_old = st[flat_on_ground].ankle_y;
}

} // namespace gtm
