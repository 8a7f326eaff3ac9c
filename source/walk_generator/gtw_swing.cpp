// The swing side of a step: the swing leg from the end of double support to the next
// heel strike (lift-off along a planned ankle path, the forward swing, the approach),
// the stop step's coming to rest, ground contacts during the swing, the heel's advance
// and the arms.
#include <cmath>

#include "gtc_gaitor.h"
#include "gtm_geometry.h"

namespace gtm {
namespace {

constexpr double k105Degrees = 1.8325956833333334;
// next_swing writes this value over the summed ankle angle at frnum_endsw1, so rounding gathered
// from the per-frame increments does not run on into the later sub-phases.
constexpr float kAnkleLifted = -1.832595705986023f;   // -105 degrees as stored
// A half turn less 105 degrees: the angle between shank and foot line when the ankle stands at
// -105 degrees, before the ball and toe corrections are applied.
constexpr double k75Degrees = 1.3089969166666666;
constexpr double kHipNudge = 3.4906584444444445e-06;  // 0.0002 degrees
constexpr int kNewtonIterations = 40;
constexpr int kBisections = 64;   // far below float resolution of a 0.2 rad bracket

// Elements of the swing plan.
enum {
    // kA to kE are the ankle path's quartic coefficients, highest power first. The first and later
    // entries for toe and ankle are changes per frame, before and after frnum_endsw1.
    kA = 0, kB, kC, kD, kE,
    kToeFirst = 5, kToeLater = 6, kAnkleFirst = 7, kAnkleLater = 8,
    kToePivotX = 9, kStartX = 10, kStartY = 11, kPlanSize = 12,
};

// Shared by the whole swing: ankle_path fills it through its parameter p, while the path functions
// and the update_ankle helpers read it directly. The plan takes effect only because next_swing
// passes this same array.
float plan[kPlanSize];
// The hip angle being aimed for. ankle_path sets it for the end of the first sub-phase, and
// heel_strike later overwrites it with the angle that lifts a touching foot, so its meaning
// depends on the phase.
float theta3_clear;
int32_t swing1_state;
int32_t phase;
float hip_inc;
int32_t frnum_stubbed;
int32_t frnumtoe_min;
float yankle_min, ytoe_min;
// Carried from one step to the next: arm_angles reads the values left by the previous impact, then
// replaces them at its end.
float hiplead_at_impact, hiptail_at_impact;

// The foot from the ankle to the toe tip, with the toes bent by `toe`: the distance d
// and the angle rho between that line and the ankle-to-ball line.
void toe_tip_geometry(float toe, float* d, float* rho)
{
    float e13 = e(GTM_BODY_ANKLE_TO_BALL), e14 = e(GTM_BODY_BALL_TO_TOE);
    // The inside angle at the ball of the foot, so a half turn means that ankle, ball and toe tip
    // lie on one line.
    double theta = (GTM_PI - e(GTM_BODY_BALL_ANGLE)) + e(GTM_BODY_TOE_ANGLE) + toe;
    *d = third_side(e13, e14, theta);
    *rho = angle_between(*d, e13, e14);
    // The triangle alone gives the size of rho but not its side, so the sign comes from whether
    // the toes bend past the straight line.
    if (theta < GTM_PI) *rho = -*rho;
}

float path_y(float x)
{
    // x is the distance from plan[kStartX], not a world position, while the result is a world
    // height because plan[kE] holds the starting ankle height.
    return (((plan[kA] * x + plan[kB]) * x + plan[kC]) * x + plan[kD]) * x + plan[kE];
}

float path_slope(float x)
{
    return ((4 * plan[kA] * x + 3 * plan[kB]) * x + 2 * plan[kC]) * x + plan[kD];
}

void ankle_of(const leg_data& leg, float* ax, float* ay)
{
    // Angles are measured from straight down, and a positive one moves the joint towards smaller
    // x. With hip and knee both 0 the ankle hangs thigh plus shank below the hip.
    float t = thigh(), s = shank();
    *ax = float(leg.hip_x - t * std::sin(leg.hip_angle) - s * std::sin(leg.hip_angle + leg.knee_angle));
    *ay = float(leg.hip_y - t * std::cos(leg.hip_angle) - s * std::cos(leg.hip_angle + leg.knee_angle));
}

// The knee that puts the ankle on the planned path in one first-sub-phase frame.
struct knee_search {
    // The knee's position, the hip angle and the path's starting x stay fixed during a search;
    // only the knee angle varies. The braces in update_ankle_walking fill the fields in this
    // order.
    float kx, ky, hip, x0;
    // Goes on to update_toe, so the last call of residual must be for the knee angle that is
    // finally stored.
    float ay;   // ankle height of the last evaluation

    float residual(float kappa)
    {
        float s = shank();
        // The sine of the shank's lean from the vertical. The cosine is taken as a square root,
        // which is not negative, so the ankle is never placed above the knee.
        float w = std::sin(hip + kappa);
        float ax = kx - s * w - x0;
        ay = ky - s * m_sqrtf(1 - w * w);
        // Positive when the ankle is under the path, zero when it is on it.
        return path_y(ax) - ay;
    }
    float slope(float kappa)
    {
        float s = shank();
        float w = std::sin(hip + kappa);
        float ax = kx - s * w - x0;
        // The derivative of residual by the knee angle: the path's slope times the ankle's
        // sideways motion, less the ankle's own rise. It must be changed together with residual.
        return path_slope(ax) * (-s * m_sqrtf(1 - w * w)) - s * w;
    }
};

int32_t update_ankle_walking(leg_data* swing_leg, int32_t i)
{
    leg_data& leg = swing_leg[i];
    const leg_data& before = swing_leg[i - 1];
    float t = thigh();
    // Ankle and toe move on before the knee is searched, so they are already valid for this frame
    // when the search gives up and returns 0.
    leg.ankle_angle = before.ankle_angle + plan[kAnkleFirst];
    leg.toe_angle = before.toe_angle + plan[kToeFirst];
    knee_search search{float(leg.hip_x - t * std::sin(leg.hip_angle)),
                       float(leg.hip_y - t * std::cos(leg.hip_angle)), leg.hip_angle, plan[kStartX], 0};

    // Bracket the root in steps of 0.2 rad.
    float kappa = before.knee_angle, low = 0, high = 0, F = 0;
    bool have_low = false, have_high = false;
    // low and high name the sign of the residual, not the smaller and larger angle. If 0.5 gives F
    // <= 0 and 0.3 gives F > 0, then low is 0.5 and high is 0.3; the halving below works either
    // way round.
    while (!(have_low && have_high)) {
        // No sign change within half a turn means no usable knee. The 0 tells next_swing to stop
        // solving and move the knee by equal increments.
        if (std::fabs(kappa) > GTM_PI) {
            gtc_gaitor_error_set(GTC_ERROR_INTRERPOLATION_ERROR);
            return 0;
        }
        F = search.residual(kappa);
        if (F <= 0) {
            low = kappa, have_low = true;
            kappa -= 0.2f;
        } else {
            high = kappa, have_high = true;
            kappa += 0.2f;
        }
    }
    // Bisect to a small residual.
    for (int n = 0; std::fabs(F) >= 0.005f && n < kBisections; ++n) {
        // Starting 0.2 rad wide, the bracket is 0.1 wide after one halving and 0.05 after two,
        // with the root kept between the two signs.
        kappa = (low + high) / 2;
        F = search.residual(kappa);
        if (F > 0)
            high = kappa;
        else
            low = kappa;
    }
    // Newton from there.
    float best = kappa, best_F = std::fabs(F), previous_F = std::fabs(F);
    bool converged = false;
    for (int n = 0; n < kNewtonIterations; ++n) {
        F = search.residual(kappa);
        float slope = search.slope(kappa);
        // A zero or non-finite slope would throw the next estimate to infinity, so the search ends
        // here and falls back on best.
        if (!std::isfinite(F) || slope == 0 || !std::isfinite(slope)) break;
        float next = kappa - F / slope;
        // Remembers the step taken from a point where the residual shrank and was no worse than
        // the best so far, as a fallback if Newton wanders off.
        if (std::fabs(F) < previous_F && std::fabs(F) <= best_F) {
            best = next;
            best_F = std::fabs(F);
        }
        previous_F = std::fabs(F);
        // kappa is left at the angle just evaluated, less than 0.00001 rad from next, so search.ay
        // still belongs to it.
        if (std::fabs(next - kappa) < 0.00001f) {
            converged = true;
            break;
        }
        kappa = next;
    }
    // Unlike a failed bracket, this records the error but still returns 1: the best estimate is
    // used and the next frame is searched as usual.
    if (!converged) {
        gtc_gaitor_error_set(GTC_ERROR_INTRERPOLATION_ERROR);
        kappa = best;
        // Called for its side effect: it sets search.ay to the ankle height at the fallback knee,
        // which update_toe needs.
        search.residual(kappa);
    }
    leg.knee_angle = kappa;
    update_toe(swing_leg, search.ay, i);
    return 1;
}

// The start step: the lifting foot pivots on its toe tip.
void update_ankle_start(leg_data* swing_leg, leg_data* stance_leg, int32_t i)
{
    float t = thigh(), s = shank(), e18 = e(GTM_BODY_BALL_ANGLE), e17 = e(GTM_BODY_HEEL_HEIGHT);
    leg_data& leg = swing_leg[i];
    const leg_data& before = swing_leg[i - 1];
    // Spreads the turn to -105 degrees over all frames from 0 to frnum_endsw1, replacing
    // ankle_path's increment. It takes effect when the swing begins at frame 0, since next_swing
    // starts at frnum_endds + 1.
    if (i == 1) plan[kAnkleFirst] = ratio(-k105Degrees - swing_leg[0].ankle_angle, frnum_endsw1);
    leg.ankle_angle = before.ankle_angle + plan[kAnkleFirst];
    leg.toe_angle = before.toe_angle + plan[kToeFirst];

    float d, rho;
    toe_tip_geometry(leg.toe_angle, &d, &rho);
    // The straight distance from knee to toe tip, from the triangle of shank, foot line and the
    // angle between them at the ankle.
    float q = third_side(s, d, before.ankle_angle + GTM_PI + e18 + rho);
    float kx = float(leg.hip_x - t * std::sin(leg.hip_angle));
    float ky = float(leg.hip_y - t * std::cos(leg.hip_angle));
    float pivot = plan[kToePivotX];
    // The lean of the knee-to-toe line that keeps the toe on its pivot. Once the knee is level
    // with the pivot or past it, the line hangs straight down and the toe leaves the pivot.
    float sigma = pivot <= kx ? 0.0f : m_asinf(ratio(pivot - kx, q));
    // The triangle's angle at the knee less sigma is the shank's lean from the vertical; taking
    // off the hip angle leaves the knee angle.
    leg.knee_angle = angle_between(s, q, d) - sigma - leg.hip_angle;
    float toe_height = float(ky - q * std::cos(sigma));

    if (toe_height < e17 || stance_leg[i].hip_angle < leg.hip_angle) {
        if (leg.hip_angle <= stance_leg[i].hip_angle) {
            // The toe went below the ground: turn the ankle to put it back.
            float w2 = q * q - (ky - toe_height) * (ky - toe_height);
            // With sigma at 0 the height difference equals q, and rounding can push the square
            // slightly below zero, so that case counts as no sideways offset.
            float wq = w2 > 0 ? m_sqrtf(w2) : 0.0f;
            // The knee's distance to a point at the same x as the toe but at height e17. The ankle
            // is then opened until the foot reaches that point, with the knee left alone.
            float g = m_sqrtf(wq * wq + (ky - e17) * (ky - e17));
            leg.ankle_angle = float(angle_between(s, d, g) - GTM_PI - e18 - rho);
        } else {
            // The swing hip would pass the stance hip: hold it just behind.
            leg.hip_angle = float(stance_leg[i].hip_angle - kHipNudge);
            // hip_inc is shared with next_swing's loop, so the following frames start from the
            // held angle and still head for theta3_clear.
            hip_inc = ratio(theta3_clear - leg.hip_angle, frnum_endsw1 - i);
            leg.ankle_angle = stance_leg[i].ankle_angle;
            float g = third_side(s, d, leg.ankle_angle + GTM_PI + e18 + rho);
            // On the last frame no frames remain to spread the turn over, so the increment is left
            // as it is.
            if (i != frnum_endsw1) plan[kAnkleFirst] = ratio(-k105Degrees - leg.ankle_angle, frnum_endsw1 - i);
            kx = float(leg.hip_x - t * std::sin(leg.hip_angle));
            sigma = pivot <= kx ? 0.0f : m_asinf(ratio(pivot - kx, g));
            leg.knee_angle = angle_between(s, g, d) - sigma - leg.hip_angle;
        }
    }
}

// The stop step's rest: the foot stays level while the hip falls back to 0.
void update_ankle_stop(leg_data* swing_leg, int32_t i)
{
    leg_data& leg = swing_leg[i];
    const leg_data& before = swing_leg[i - 1];
    // A previous hip angle of 0 leaves no ratio to scale by: the knee stays as it was.
    if (before.hip_angle != 0)
        leg.knee_angle = ((before.hip_angle + before.knee_angle) * leg.hip_angle) / before.hip_angle - leg.hip_angle;
    else
        leg.knee_angle = before.knee_angle;
    // Makes hip, knee and ankle add up to minus a right angle, which is what heel_strike counts as
    // a level foot.
    leg.ankle_angle = float(-GTM_RIGHT_ANGLE - leg.hip_angle - leg.knee_angle);
    leg.toe_angle = before.toe_angle + plan[kToeLater];
}

} // namespace

void gtm_phases_reset_swing()
{
    // This state outlives a step, so without the reset a new walk would begin with the last one's
    // arm angles and plan. theta3_des, theta5_des and x_heel are not touched here.
    for (float& value : plan) value = 0;
    theta3_clear = 0;
    swing1_state = phase = 0;
    hip_inc = 0;
    frnum_stubbed = frnumtoe_min = 0;
    yankle_min = ytoe_min = 0;
    hiplead_at_impact = hiptail_at_impact = 0;
}

void gtm_phases_reset()
{
    gtm_phases_reset_stance();
    gtm_phases_reset_swing();
}

float ankle_path(leg_data* swing_leg, float* p, int32_t Q)
{
    float t = thigh(), s = shank();
    float e7 = e(GTM_BODY_BALL_FORWARD), e8 = e(GTM_BODY_TOE_LENGTH), e18 = e(GTM_BODY_BALL_ANGLE);
    int32_t E = frnum_endsw1, Z = frnum_impact;
    const leg_data* leg = swing_leg;

    // Fills the plan and theta3_clear from frame Q's pose and the hip positions, which must
    // already be known. The result is the knee angle for frame E, used by next_swing when the knee
    // search fails.
    p[kAnkleFirst] = ratio(-k105Degrees - leg[Q].ankle_angle, E - Q);
    p[kToeFirst] = ratio(0 - leg[Q].toe_angle, E - Q);
    p[kAnkleLater] = ratio(theta5_des + k105Degrees, Z - E);
    p[kToeLater] = ratio(0, Z - E);

    // The lowest swing hip near the end of the first sub-phase.
    float hy = leg[E].hip_y;
    int32_t k = 0;
    // The sub-phase's last frame need not have the lowest hip, so up to two later frames are
    // considered. Hip heights of 0.95, 0.94 and 0.93 give k = 2, and the foot is then turned on by
    // two frames as well.
    if (E + 2 < GTM_FRAMES && (leg[E + 1].hip_y <= leg[E].hip_y || leg[E + 2].hip_y <= leg[E].hip_y)) {
        if (leg[E + 2].hip_y <= leg[E + 1].hip_y)
            hy = leg[E + 2].hip_y, k = 2;
        else
            hy = leg[E + 1].hip_y, k = 1;
    }

    float d, rho, psi, q;
    // Finds the knee-to-toe distance q for a frame counted from E. It reads the later increments,
    // so these must be set before the first call.
    auto toe_reach = [&](int32_t frames) {
        toe_tip_geometry(frames * p[kToeLater], &d, &rho);
        psi = float((frames * p[kAnkleLater] + k75Degrees + e18) - rho);
        q = third_side(s, d, psi);
    };
    toe_reach(k);

    float clearance = gait[GTM_GAIT_TOE_CLEARANCE];
    // Assumes the toe hangs straight below the knee. If that clears the ground at the final hip
    // angle, no extra lift is needed. Otherwise, with hip height 0.9, q 0.5, clearance 0.02 and
    // thigh 0.45, the hip goes to -acos(0.38 / 0.45), about -0.57 rad.
    if (clearance < hy - t * std::cos(theta3_des) - q)
        theta3_clear = theta3_des;
    else
        theta3_clear = -m_acosf(ratio((hy - q) - clearance, t));

    if (state == GTM_STATE_START) {
        swing1_state = GTM_STATE_START;
        p[kToePivotX] = e7 + x_ankle_old + e8;
    } else {
        // A stop step also lifts off along the walking path; next_swing changes the state to stop
        // after this sub-phase.
        swing1_state = GTM_STATE_WALKING;
        // The path ends at frame E itself, so the reach found for a later, lower hip is worked out
        // again for E.
        if (k != 0) toe_reach(0);
        float x0, y0;
        ankle_of(leg[Q], &x0, &y0);
        p[kStartX] = x0;
        p[kStartY] = y0;
        p[kE] = y0;

        // With the toe straight below the knee, the ankle lies c lower than the knee and r behind
        // it. For s = 0.4, d = 0.2 and q = 0.5, c is 0.37 and r about 0.15.
        float c = ratio(s * s + q * q - d * d, 2 * q);
        float r = m_sqrtf(s * s - c * c);
        float Ye = float(leg[E].hip_y - t * std::cos(theta3_clear) - c + 0.0001);
        float Ym = ratio((e7 + e8) * w_min, body[GTM_BODY_LEG_LENGTH]);
        // The peak is raised 0.0001 above an end of the path that it would otherwise fall below,
        // so the curve rises before it settles.
        if (Ym < Ye) Ym = float(Ye + 0.0001);
        if (Ym < y0) Ym = float(y0 + 0.0001);
        float X = float((leg[E].hip_x - t * std::sin(theta3_clear) - r) - x0);
        float M = 0.2f * X;

        // The quartic through the start with its peak at M and level at X.
        double Y1 = Ye - y0, Y2 = Ym - y0;
        double X2 = double(X) * X, X3 = X2 * X, X4 = X3 * X;
        double M2 = double(M) * M, M3 = M2 * M, M4 = M3 * M;
        // The coefficients are solved in turn, dd, cc, bb and aa, each using those before it, so
        // the order cannot change.
        double dd = 2 * (M4 * Y1 + 2 * X3 * M * Y2 - 2 * M3 * X * Y1 - X4 * Y2) /
                    ((3 * X2 * M + M3 - 3 * M2 * X - X3) * X * M);
        double cc = (4 * X3 * Y2 - 4 * M3 * Y1 - 3 * (X2 - M2) * X * M * dd) / (2 * (X3 * M2 - M3 * X2));
        double bb = 4 * Y1 / X3 - 3 * dd / X2 - 2 * cc / X;
        double aa = Y2 / M4 - dd / M3 - cc / M2 - bb / M;
        // X = 0 makes the divisors zero. One bad coefficient drops all four, leaving the constant
        // plan[kE].
        bool finite = std::isfinite(aa) && std::isfinite(bb) && std::isfinite(cc) && std::isfinite(dd);
        // A path of no length is flat at the start height.
        p[kA] = finite ? float(aa) : 0.0f;
        p[kB] = finite ? float(bb) : 0.0f;
        p[kC] = finite ? float(cc) : 0.0f;
        p[kD] = finite ? float(dd) : 0.0f;
    }
    // The triangle's third angle, at the knee, is what remains of the half turn. Less the hip
    // angle, it is the knee that hangs the toe straight below.
    return float((GTM_PI - psi) - angle_between(d, q, s) - theta3_clear);
}

int32_t update_ankle(leg_data* swing_leg, leg_data* stance_leg, float* p, int32_t i)
{
    (void)p;
    // Only the walking case can turn this into 0; the start and stop cases compute the knee
    // directly.
    int32_t result = 1;
    if (swing1_state == GTM_STATE_STOP)
        update_ankle_stop(swing_leg, i);
    else if (swing1_state == GTM_STATE_START)
        update_ankle_start(swing_leg, stance_leg, i);
    else
        result = update_ankle_walking(swing_leg, i);
    swing_leg[i].foot_flag = 1.0f;
    return result;
}

void update_toe(leg_data* swing_leg, float ya, int32_t i)
{
    float e13 = e(GTM_BODY_ANKLE_TO_BALL), e14 = e(GTM_BODY_BALL_TO_TOE);
    float e17 = e(GTM_BODY_HEEL_HEIGHT), e18 = e(GTM_BODY_BALL_ANGLE), e19 = e(GTM_BODY_TOE_ANGLE);
    leg_data* leg = swing_leg;
    ytoe_min = e17;
    // The foot's direction from straight down; adding the ball and toe angles gives the direction
    // of each foot segment.
    float foot = leg[i].hip_angle + leg[i].knee_angle + leg[i].ankle_angle;
    float toe_height = float(ya - e13 * std::cos(foot + e18) - e14 * std::cos(foot + leg[i].toe_angle + e18 + e19));
    // Swing frames come after frnum_endds, so frame 0 is never recorded here and a frnumtoe_min of
    // 0 can mean that no toe was low.
    if (toe_height < ytoe_min) {
        frnumtoe_min = i;
        yankle_min = ya;
        ytoe_min = toe_height;
    }
    if (i != frnum_endsw1 || frnumtoe_min == 0) return;

    // Turn the ankle at the lowest toe so that the toe clears, and spread the change.
    int32_t j = frnumtoe_min, Q = frnum_endds;
    float d = third_side(e13, e14, (GTM_PI - e18) + e19 + leg[j].toe_angle);
    // The difference between the ankle-to-toe line's lean with the toe at e17 and its lean as
    // found. Ankle height 0.30, toe 0.02, e17 0.05 and d 0.29 give about 0.53 - 0.26, a turn of
    // 0.27 rad.
    leg[j].ankle_angle -= m_acosf(ratio(yankle_min - e17, d)) - m_acosf(ratio(yankle_min - ytoe_min, d));
    // Only ankle angles are rewritten, evenly from Q to j and from j to the end. The ankle's
    // position depends on hip and knee alone, so it stays on the planned path.
    for (int32_t k = Q + 1; k < j; ++k)
        leg[k].ankle_angle = leg[k - 1].ankle_angle + ratio(leg[j].ankle_angle - leg[Q].ankle_angle, j - Q);
    for (int32_t k = j + 1; k <= frnum_endsw1; ++k)
        leg[k].ankle_angle = leg[k - 1].ankle_angle + ratio(-k105Degrees - leg[j].ankle_angle, frnum_endsw1 - j);
}

int32_t heel_strike(leg_data* swing_leg, int32_t i)
{
    float t = thigh(), s = shank();
    float e12 = e(GTM_BODY_ANKLE_TO_HEEL), e13 = e(GTM_BODY_ANKLE_TO_BALL), e14 = e(GTM_BODY_BALL_TO_TOE);
    float e17 = e(GTM_BODY_HEEL_HEIGHT), e18 = e(GTM_BODY_BALL_ANGLE), e19 = e(GTM_BODY_TOE_ANGLE);
    float e20 = e(GTM_BODY_HEEL_ANGLE);
    leg_data& leg = swing_leg[i];
    float clearance = gait[GTM_GAIT_TOE_CLEARANCE];
    // The foot's pitch from level. From zero upwards the toe tip is tested for contact, below zero
    // the heel.
    float P = float(leg.ankle_angle + leg.hip_angle + leg.knee_angle + GTM_RIGHT_ANGLE);
    float Ab = e18 + P, At = leg.toe_angle + P + e19, Ah = e20 - P;
    float ax, ay;
    ankle_of(leg, &ax, &ay);

    // A contact point at (x, height) touches: plan the clearance from it.
    auto contact = [&](float x, float height) {
        // Treats the leg as rigid and turns it about the hip: A is the contact point's present
        // angle from the vertical, B the angle at the wanted height. Hip height 0.9, point at 0,
        // clearance 0.02 and R 0.92 give A 0.21 and B 0.30, so the hip moves by about -0.09.
        float R = distance(leg.hip_x, leg.hip_y, x, height);
        float A = m_acosf(ratio(leg.hip_y - height, R));
        if (phase == GTM_PHASE_SWING_2) {
            float B = m_acosf(ratio(leg.hip_y - clearance, R));
            frnum_stubbed = i;
            theta3_clear = leg.hip_angle + A - B;
        } else if (phase == GTM_PHASE_SWING_3) {
            // On the approach the point is brought to height 0 instead of up to the toe clearance.
            float B = m_acosf(ratio(leg.hip_y, R));
            theta3_clear = leg.hip_angle + A - B;
        }
        return 1;
    };

    if (P >= 0) {
        float tip_height = float(ay - std::fabs(e13 * std::sin(Ab)) - std::fabs(e14 * std::sin(At)));
        float tip_x = float(ax + e13 * std::cos(Ab) + e14 * std::cos(At));
        if (tip_height > e17) return 0;
        return contact(tip_x, tip_height);
    }
    float heel_height = float(ay - std::fabs(e12 * std::sin(Ah)));
    float heel_x = float(ax - e12 * std::cos(Ah));
    if (heel_height <= e17) return contact(heel_x, heel_height);
    // next_swing sets frnum_stubbed to the sub-phase's last frame, so this passes only after an
    // earlier frame has touched. Later frames then keep returning 1 and the hip is planned again.
    if (!(phase == GTM_PHASE_SWING_2 && frnum_stubbed < i)) return 0;
    if (leg.hip_angle + leg.knee_angle <= 0) {
        float chi;
        if (leg.ankle_angle + GTM_RIGHT_ANGLE >= 0) {
            // The hip angle that would bring the foot level with knee and ankle unchanged. The
            // other branch brings the shank upright instead.
            theta3_clear = float(-leg.ankle_angle - leg.knee_angle - GTM_RIGHT_ANGLE);
            chi = e20;
        } else {
            theta3_clear = -leg.knee_angle;
            chi = float(e20 - leg.ankle_angle - GTM_RIGHT_ANGLE);
        }
        float R = distance(leg.hip_x, leg.hip_y, heel_x, heel_height);
        float A = m_acosf(ratio(leg.hip_y - heel_height, R));
        // The heel's height in the planned pose. If it comes under e17, the hip is turned just far
        // enough to hold the heel at e17.
        double reach = leg.hip_y - t * std::cos(theta3_clear) - s * std::cos(leg.knee_angle + theta3_clear) -
                       std::fabs(e12 * std::sin(chi));
        if (reach < e17) theta3_clear = leg.hip_angle + A - m_acosf(ratio(leg.hip_y - e17, R));
    }
    return 1;
}

void arm_angles(leg_data* stance_leg, leg_data* swing_leg)
{
    float f10 = gait[GTM_GAIT_ARM_SWING];
    float emax = gait[GTM_GAIT_ELBOW_MAX], emin = gait[GTM_GAIT_ELBOW_MIN];
    int32_t E = frnum_endsw1, Z = frnum_impact;
    bool start = walk[0].state == GTM_STATE_START;
    bool stop = state == GTM_STATE_STOP;
    // The stance elbow goes from emax to emin while the swing elbow goes from emin to emax, so
    // each ends where the other role begins. A start step holds the stance elbow at emin.
    float elbow_dec = start ? 0.0f : ratio(emax - emin, Z);
    float D = swing_leg[E].hip_angle - hiptail_at_impact;

    for (int32_t i = 0; i <= Z; ++i) {
        float angle = st[i].virtual_leg_angle;
        // Limits the stance arm to the lead hip angle of the last impact, so it does not swing
        // beyond where that step left it.
        stance_leg[i].shoulder_angle = angle < hiplead_at_impact ? -f10 * hiplead_at_impact : -f10 * angle;

        if (i > E)
            swing_leg[i].shoulder_angle = stop ? -f10 * swing_leg[i].hip_angle : swing_leg[i - 1].shoulder_angle;
        else if (i == 0)
            swing_leg[i].shoulder_angle = start ? swing_leg[0].shoulder_angle : -f10 * hiptail_at_impact;
        else
            swing_leg[i].shoulder_angle = swing_leg[i - 1].shoulder_angle - f10 * ratio(D, E);

        if (i == 0) {
            stance_leg[0].elbow_angle = start ? emin : emax;
            swing_leg[0].elbow_angle = emin;
        } else {
            stance_leg[i].elbow_angle = stance_leg[i - 1].elbow_angle - elbow_dec;
            swing_leg[i].elbow_angle = (i > E && !stop)
                                           ? swing_leg[i - 1].elbow_angle + ratio(emax - emin, Z - E)
                                           : swing_leg[i - 1].elbow_angle;
        }
        walk[i].right_shoulder[2] = -gait[GTM_GAIT_ARM_ABDUCTION];
        walk[i].left_shoulder[2] = gait[GTM_GAIT_ARM_ABDUCTION];
    }
    // Must follow the loop, which still needs the previous impact's angles.
    hiplead_at_impact = swing_leg[Z].hip_angle;
    hiptail_at_impact = st[Z].virtual_leg_angle;
}

void next_swing(leg_data* stance_leg, leg_data* swing_leg)
{
    // Fills the swing leg's angles for the frames after Q up to Z. Its hip positions and the pose
    // at Q must be ready beforehand, as they are read here but not written.
    leg_data* leg = swing_leg;
    int32_t Q = frnum_endds, E = frnum_endsw1, Z = frnum_impact;
    float knee_at_strike = gait[GTM_GAIT_STRIKE_KNEE_FLEXION];

    // Lift-off along the planned ankle path.
    float knee_target = ankle_path(swing_leg, plan, Q);
    // A frame number left from the previous step would make update_toe correct the ankle at E even
    // though no toe was low.
    frnumtoe_min = 0;
    phase = GTM_PHASE_SWING_1;
    bool solving = true;
    float knee_inc = 0;
    hip_inc = ratio(theta3_clear - leg[Q].hip_angle, E - Q);
    for (int32_t i = Q + 1; i <= E && i < GTM_FRAMES; ++i) {
        leg[i].hip_angle = leg[i - 1].hip_angle + hip_inc;
        if (solving && update_ankle(swing_leg, stance_leg, plan, i) == 0) {
            solving = false;
            // Shares the remaining knee change over this frame and those up to E: with E = 14 and
            // i = 10, five equal parts. Ankle and toe were already moved on by
            // update_ankle_walking.
            knee_inc = ratio(knee_target - leg[i - 1].knee_angle, E - i + 1);
            leg[i].knee_angle = leg[i - 1].knee_angle + knee_inc;
        } else if (!solving) {
            // After a failed knee search the foot goes on by its increments.
            leg[i].knee_angle = leg[i - 1].knee_angle + knee_inc;
            leg[i].ankle_angle = leg[i - 1].ankle_angle + plan[kAnkleFirst];
            leg[i].toe_angle = leg[i - 1].toe_angle + plan[kToeFirst];
            leg[i].foot_flag = 1.0f;
        }
        leg[i].phase = GTM_PHASE_SWING_1;
    }
    // Puts the planned pose in place of the summed one, so the next sub-phase starts exactly from
    // the angles its increments were computed for. The knee stays as solved.
    leg[E].hip_angle = theta3_clear;
    leg[E].ankle_angle = kAnkleLifted;
    leg[E].toe_angle = 0;

    if (state == GTM_STATE_STOP) {
        swing1_state = GTM_STATE_STOP;
        // Taken before theta3_clear is cleared. From -0.4 over 8 frames it is -0.05, and
        // subtracting it brings the hip back to 0.
        hip_inc = ratio(theta3_clear, Z - E);
        theta3_clear = 0;
        theta3_des = 0;
        gait[GTM_GAIT_STRIKE_KNEE_FLEXION] = 0;
        knee_at_strike = 0;
        for (int32_t i = E + 1; i <= Z && i < GTM_FRAMES; ++i) {
            leg[i].hip_angle = leg[i - 1].hip_angle - hip_inc;
            update_ankle(swing_leg, stance_leg, plan, i);
            leg[i].phase = GTM_PHASE_SWING_1;
        }
    } else {
        // The forward swing.
        int32_t W = frnum_endsw2;
        phase = GTM_PHASE_SWING_2;
        hip_inc = ratio(theta3_des - theta3_clear, W - E);
        // Stands for no contact yet, since no frame in this loop is later than W.
        frnum_stubbed = W;
        knee_inc = ratio(knee_at_strike - leg[E].knee_angle, W - E);
        for (int32_t i = E + 1; i <= W && i < GTM_FRAMES; ++i) {
            leg[i].hip_angle = leg[i - 1].hip_angle + hip_inc;
            leg[i].knee_angle = leg[i - 1].knee_angle + knee_inc;
            leg[i].ankle_angle = leg[i - 1].ankle_angle + plan[kAnkleLater];
            leg[i].toe_angle = leg[i - 1].toe_angle + plan[kToeLater];
            leg[i].foot_flag = 1.0f;
            leg[i].phase = GTM_PHASE_SWING_2;
            if (heel_strike(swing_leg, i) == 1) {
                // heel_strike judged the frame with its hip already moved, so that angle is
                // replaced. A lift smaller than the final hip angle already gives is not needed,
                // and the hip then waits at theta3_des.
                if (theta3_clear <= theta3_des) {
                    leg[i].hip_angle = theta3_clear;
                    hip_inc = ratio(theta3_des - theta3_clear, W - i + 1);
                } else {
                    leg[i].hip_angle = theta3_des;
                    hip_inc = 0;
                }
            }
        }
        // The approach to the heel strike.
        phase = GTM_PHASE_SWING_3;
        // Makes the increment below zero, so the hip holds its final angle during the approach.
        if (theta3_des < theta3_clear) {
            theta3_clear = theta3_des;
            leg[W].hip_angle = theta3_des;
        }
        hip_inc = ratio(theta3_clear - theta3_des, Z - W);
        for (int32_t i = W + 1; i <= Z && i < GTM_FRAMES; ++i) {
            leg[i].hip_angle = leg[i - 1].hip_angle - hip_inc;
            leg[i].knee_angle = knee_at_strike;
            leg[i].ankle_angle = leg[i - 1].ankle_angle + plan[kAnkleLater];
            leg[i].toe_angle = leg[i - 1].toe_angle + plan[kToeLater];
            leg[i].foot_flag = 1.0f;
            leg[i].phase = GTM_PHASE_SWING_3;
            // Contact on frame Z is the intended heel strike, and its pose is written below in any
            // case.
            if (heel_strike(swing_leg, i) == 1 && i != Z) {
                leg[i].hip_angle = theta3_clear;
                hip_inc = ratio(theta3_clear - theta3_des, Z - i + 1);
            }
        }
    }

    // Fixes the last pose whatever the loops summed up or heel_strike changed. In a stop step hip
    // and knee were set to 0 above, so the leg ends straight.
    leg[Z].hip_angle = theta3_des;
    leg[Z].knee_angle = knee_at_strike;
    leg[Z].ankle_angle = theta5_des;
    leg[Z].toe_angle = 0;

    // Step length is measured along the slanted stride, so only its forward part moves the heel:
    // 0.7 at 0.1 rad gives about 0.697.
    x_heel = float(x_heel + gait[GTM_GAIT_STEP_LENGTH] * std::cos(stride_width_angle));
    y_heel = body[GTM_BODY_HEEL_HEIGHT];
    // Comes last because it reads the finished swing hip angles at E and up to Z.
    arm_angles(stance_leg, swing_leg);
}

} // namespace gtm
