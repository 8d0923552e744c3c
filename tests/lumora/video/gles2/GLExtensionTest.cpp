// The extension registry: the name table against a transcription of the whole list, and the
// reading of extension strings (exact names only, bounded reads of untrusted text).
#include "lumora/video/VideoTestSupport.h"

#include "lumora/core/getStrings.h"
#include "lumora/video/gles2/EGLExtension.h"
#include "lumora/video/gles2/SGLExtensionSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// Every known extension name in value order, transcribed apart from the registry.
const char* const AllNames =
    "GL_ARB_multitexture GL_ARB_transpose_matrix GL_ARB_multisample GL_ARB_texture_env_add GL_ARB_texture_cube_map "
    "GL_ARB_texture_compression GL_ARB_texture_border_clamp GL_ARB_point_parameters GL_ARB_vertex_blend "
    "GL_ARB_matrix_palette GL_ARB_texture_env_combine GL_ARB_texture_env_crossbar GL_ARB_texture_env_dot3 "
    "GL_ARB_texture_mirrored_repeat GL_ARB_depth_texture GL_ARB_shadow GL_ARB_shadow_ambient GL_ARB_window_pos "
    "GL_ARB_vertex_program GL_ARB_fragment_program GL_ARB_vertex_buffer_object GL_ARB_occlusion_query "
    "GL_ARB_shader_objects GL_ARB_vertex_shader GL_ARB_fragment_shader GL_ARB_shading_language_100 "
    "GL_ARB_texture_non_power_of_two GL_ARB_point_sprite GL_ARB_fragment_program_shadow GL_ARB_draw_buffers "
    "GL_ARB_texture_rectangle GL_ARB_color_buffer_float GL_ARB_half_float_pixel GL_ARB_texture_float "
    "GL_ARB_pixel_buffer_object GL_ARB_depth_buffer_float GL_ARB_draw_instanced GL_ARB_framebuffer_object "
    "GL_ARB_framebuffer_sRGB GL_ARB_geometry_shader4 GL_ARB_half_float_vertex GL_ARB_instanced_arrays "
    "GL_ARB_map_buffer_range GL_ARB_texture_buffer_object GL_ARB_texture_compression_rgtc GL_ARB_texture_rg "
    "GL_ARB_vertex_array_object GL_ARB_uniform_buffer_object GL_ARB_compatibility GL_ARB_copy_buffer "
    "GL_ARB_shader_texture_lod GL_ARB_depth_clamp GL_ARB_draw_elements_base_vertex "
    "GL_ARB_fragment_coord_conventions GL_ARB_provoking_vertex GL_ARB_seamless_cube_map GL_ARB_sync "
    "GL_ARB_texture_multisample GL_ARB_vertex_array_bgra GL_ARB_draw_buffers_blend GL_ARB_sample_shading "
    "GL_ARB_texture_cube_map_array GL_ARB_texture_gather GL_ARB_texture_query_lod GL_ARB_shading_language_include "
    "GL_ARB_texture_compression_bptc GL_ARB_blend_func_extended GL_ARB_explicit_attrib_location "
    "GL_ARB_occlusion_query2 GL_ARB_sampler_objects GL_ARB_shader_bit_encoding GL_ARB_texture_rgb10_a2ui "
    "GL_ARB_texture_swizzle GL_ARB_timer_query GL_ARB_vertex_type_2_10_10_10_rev GL_ARB_draw_indirect "
    "GL_ARB_gpu_shader5 GL_ARB_gpu_shader_fp64 GL_ARB_shader_subroutine GL_ARB_tessellation_shader "
    "GL_ARB_texture_buffer_object_rgb32 GL_ARB_transform_feedback2 GL_ARB_transform_feedback3 "
    "GL_ARB_ES2_compatibility GL_ARB_get_program_binary GL_ARB_separate_shader_objects GL_ARB_shader_precision "
    "GL_ARB_vertex_attrib_64bit GL_ARB_viewport_array GL_ARB_cl_event GL_ARB_debug_output GL_ARB_robustness "
    "GL_ARB_shader_stencil_export GL_EXT_abgr GL_EXT_blend_color GL_EXT_polygon_offset GL_EXT_texture "
    "GL_EXT_texture3D GL_SGIS_texture_filter4 GL_EXT_subtexture GL_EXT_copy_texture GL_EXT_histogram "
    "GL_EXT_convolution GL_SGI_color_matrix GL_SGI_color_table GL_SGIS_pixel_texture GL_SGIX_pixel_texture "
    "GL_SGIS_texture4D GL_SGI_texture_color_table GL_EXT_cmyka GL_EXT_texture_object GL_SGIS_detail_texture "
    "GL_SGIS_sharpen_texture GL_EXT_packed_pixels GL_SGIS_texture_lod GL_SGIS_multisample GL_EXT_rescale_normal "
    "GL_EXT_vertex_array GL_EXT_misc_attribute GL_SGIS_generate_mipmap GL_SGIX_clipmap GL_SGIX_shadow "
    "GL_SGIS_texture_edge_clamp GL_SGIS_texture_border_clamp GL_EXT_blend_minmax GL_EXT_blend_subtract "
    "GL_EXT_blend_logic_op GL_SGIX_interlace GL_SGIS_texture_select GL_SGIX_sprite GL_SGIX_texture_multi_buffer "
    "GL_EXT_point_parameters GL_SGIX_instruments GL_SGIX_texture_scale_bias GL_SGIX_framezoom "
    "GL_SGIX_tag_sample_buffer GL_SGIX_reference_plane GL_SGIX_flush_raster GL_SGIX_depth_texture "
    "GL_SGIS_fog_function GL_SGIX_fog_offset GL_HP_image_transform GL_HP_convolution_border_modes "
    "GL_SGIX_texture_add_env GL_EXT_color_subtable GL_PGI_vertex_hints GL_PGI_misc_hints GL_EXT_paletted_texture "
    "GL_EXT_clip_volume_hint GL_SGIX_list_priority GL_SGIX_ir_instrument1 GL_SGIX_texture_lod_bias "
    "GL_SGIX_shadow_ambient GL_EXT_index_texture GL_EXT_index_material GL_EXT_index_func "
    "GL_EXT_index_array_formats GL_EXT_compiled_vertex_array GL_EXT_cull_vertex GL_SGIX_ycrcb "
    "GL_EXT_fragment_lighting GL_IBM_rasterpos_clip GL_HP_texture_lighting GL_EXT_draw_range_elements "
    "GL_WIN_phong_shading GL_WIN_specular_fog GL_SGIS_color_range GL_EXT_light_texture GL_SGIX_blend_alpha_minmax "
    "GL_EXT_scene_marker GL_SGIX_pixel_texture_bits GL_EXT_bgra GL_SGIX_async GL_SGIX_async_pixel "
    "GL_SGIX_async_histogram GL_INTEL_texture_scissor GL_INTEL_parallel_arrays GL_HP_occlusion_test "
    "GL_EXT_pixel_transform GL_EXT_pixel_transform_color_table GL_EXT_shared_texture_palette "
    "GL_EXT_separate_specular_color GL_EXT_secondary_color GL_EXT_texture_env GL_EXT_texture_perturb_normal "
    "GL_EXT_multi_draw_arrays GL_SUN_multi_draw_arrays GL_EXT_fog_coord GL_REND_screen_coordinates "
    "GL_EXT_coordinate_frame GL_EXT_texture_env_combine GL_APPLE_specular_vector GL_APPLE_transform_hint "
    "GL_SUNX_constant_data GL_SUN_global_alpha GL_SUN_triangle_list GL_SUN_vertex GL_EXT_blend_func_separate "
    "GL_INGR_color_clamp GL_INGR_interlace_read GL_EXT_stencil_wrap GL_EXT_422_pixels GL_NV_texgen_reflection "
    "GL_SGIX_texture_range GL_SUN_convolution_border_modes GL_EXT_texture_env_add GL_EXT_texture_lod_bias "
    "GL_EXT_texture_filter_anisotropic GL_EXT_vertex_weighting GL_NV_light_max_exponent GL_NV_vertex_array_range "
    "GL_NV_register_combiners GL_NV_fog_distance GL_NV_texgen_emboss GL_NV_blend_square GL_NV_texture_env_combine4 "
    "GL_MESA_resize_buffers GL_MESA_window_pos GL_EXT_texture_compression_s3tc GL_IBM_cull_vertex "
    "GL_IBM_multimode_draw_arrays GL_IBM_vertex_array_lists GL_3DFX_texture_compression_FXT1 GL_3DFX_multisample "
    "GL_3DFX_tbuffer GL_EXT_multisample GL_SGIX_vertex_preclip GL_SGIX_vertex_preclip_hint "
    "GL_SGIX_convolution_accuracy GL_SGIX_resample GL_SGIS_point_line_texgen GL_SGIS_texture_color_mask "
    "GL_EXT_texture_env_dot3 GL_ATI_texture_mirror_once GL_NV_fence GL_IBM_static_data "
    "GL_IBM_texture_mirrored_repeat GL_NV_evaluators GL_NV_packed_depth_stencil GL_NV_register_combiners2 "
    "GL_NV_texture_compression_vtc GL_NV_texture_rectangle GL_NV_texture_shader GL_NV_texture_shader2 "
    "GL_NV_vertex_array_range2 GL_NV_vertex_program GL_SGIX_texture_coordinate_clamp GL_OML_interlace "
    "GL_OML_subsample GL_OML_resample GL_NV_copy_depth_to_color GL_ATI_envmap_bumpmap GL_ATI_fragment_shader "
    "GL_ATI_pn_triangles GL_ATI_vertex_array_object GL_EXT_vertex_shader GL_ATI_vertex_streams "
    "GL_ATI_element_array GL_SUN_mesh_array GL_SUN_slice_accum GL_NV_multisample_filter_hint GL_NV_depth_clamp "
    "GL_NV_occlusion_query GL_NV_point_sprite GL_NV_texture_shader3 GL_NV_vertex_program1_1 GL_EXT_shadow_funcs "
    "GL_EXT_stencil_two_side GL_ATI_text_fragment_shader GL_APPLE_client_storage GL_APPLE_element_array "
    "GL_APPLE_fence GL_APPLE_vertex_array_object GL_APPLE_vertex_array_range GL_APPLE_ycbcr_422 GL_S3_s3tc "
    "GL_ATI_draw_buffers GL_ATI_texture_env_combine3 GL_ATI_texture_float GL_NV_float_buffer "
    "GL_NV_fragment_program GL_NV_half_float GL_NV_pixel_data_range GL_NV_primitive_restart "
    "GL_NV_texture_expand_normal GL_NV_vertex_program2 GL_ATI_map_object_buffer GL_ATI_separate_stencil "
    "GL_ATI_vertex_attrib_array_object GL_EXT_depth_bounds_test GL_EXT_texture_mirror_clamp "
    "GL_EXT_blend_equation_separate GL_MESA_pack_invert GL_MESA_ycbcr_texture GL_EXT_pixel_buffer_object "
    "GL_NV_fragment_program_option GL_NV_fragment_program2 GL_NV_vertex_program2_option GL_NV_vertex_program3 "
    "GL_EXT_texture_compression_dxt1 GL_EXT_framebuffer_object GL_GREMEDY_string_marker "
    "GL_EXT_packed_depth_stencil GL_EXT_stencil_clear_tag GL_EXT_texture_sRGB GL_EXT_framebuffer_blit "
    "GL_EXT_framebuffer_multisample GL_MESAX_texture_stack GL_EXT_timer_query GL_EXT_gpu_program_parameters "
    "GL_APPLE_flush_buffer_range GL_NV_gpu_program4 GL_NV_geometry_program4 GL_EXT_geometry_shader4 "
    "GL_NV_vertex_program4 GL_EXT_gpu_shader4 GL_EXT_draw_instanced GL_EXT_packed_float GL_EXT_texture_array "
    "GL_EXT_texture_buffer_object GL_EXT_texture_compression_latc GL_EXT_texture_compression_rgtc "
    "GL_EXT_texture_shared_exponent GL_NV_depth_buffer_float GL_NV_fragment_program4 "
    "GL_NV_framebuffer_multisample_coverage GL_EXT_framebuffer_sRGB GL_NV_geometry_shader4 "
    "GL_NV_parameter_buffer_object GL_EXT_draw_buffers2 GL_NV_transform_feedback GL_EXT_bindable_uniform "
    "GL_EXT_texture_integer GL_GREMEDY_frame_terminator GL_NV_conditional_render GL_NV_present_video "
    "GL_EXT_transform_feedback GL_EXT_direct_state_access GL_EXT_vertex_array_bgra GL_EXT_texture_swizzle "
    "GL_NV_explicit_multisample GL_NV_transform_feedback2 GL_ATI_meminfo GL_AMD_performance_monitor "
    "GL_AMD_texture_texture4 GL_AMD_vertex_shader_tessellator GL_EXT_provoking_vertex GL_EXT_texture_snorm "
    "GL_AMD_draw_buffers_blend GL_APPLE_texture_range GL_APPLE_float_pixels GL_APPLE_vertex_program_evaluators "
    "GL_APPLE_aux_depth_stencil GL_APPLE_object_purgeable GL_APPLE_row_bytes GL_APPLE_rgb_422 GL_NV_video_capture "
    "GL_EXT_swap_control GL_NV_copy_image GL_EXT_separate_shader_objects GL_NV_parameter_buffer_object2 "
    "GL_NV_shader_buffer_load GL_NV_vertex_buffer_unified_memory GL_NV_texture_barrier "
    "GL_AMD_shader_stencil_export GL_AMD_seamless_cubemap_per_texture GL_AMD_conservative_depth "
    "GL_EXT_shader_image_load_store GL_EXT_vertex_attrib_64bit GL_NV_gpu_program5 GL_NV_gpu_shader5 "
    "GL_NV_shader_buffer_store GL_NV_tessellation_program5 GL_NV_vertex_attrib_integer_64bit "
    "GL_NV_multisample_coverage GL_AMD_name_gen_delete GL_AMD_debug_output GL_NV_vdpau_interop "
    "GL_AMD_transform_feedback3_lines_triangles GL_AMD_depth_clamp_separate GL_EXT_texture_sRGB_decode "
    "GL_NV_texture_multisample GL_AMD_blend_minmax_factor GL_OES_blend_equation_separate "
    "GL_OES_blend_func_separate GL_OES_blend_subtract GL_OES_byte_coordinates GL_OES_compressed_ETC1_RGB8_texture "
    "GL_OES_compressed_paletted_texture GL_OES_draw_texture GL_OES_extended_matrix_palette GL_OES_fixed_point "
    "GL_OES_framebuffer_object GL_OES_matrix_get GL_OES_matrix_palette GL_OES_point_size_array GL_OES_point_sprite "
    "GL_OES_query_matrix GL_OES_read_format GL_OES_single_precision GL_OES_stencil_wrap GL_OES_texture_cube_map "
    "GL_OES_texture_env_crossbar GL_OES_texture_mirrored_repeat GL_OES_EGL_image GL_OES_depth24 GL_OES_depth32 "
    "GL_OES_element_index_uint GL_OES_fbo_render_mipmap GL_OES_fragment_precision_high GL_OES_mapbuffer "
    "GL_OES_rgb8_rgba8 GL_OES_stencil1 GL_OES_stencil4 GL_OES_stencil8 GL_OES_texture_3D "
    "GL_OES_texture_float_linear GL_OES_texture_half_float_linear GL_OES_texture_float GL_OES_texture_half_float "
    "GL_OES_texture_npot GL_OES_vertex_half_float GL_AMD_compressed_3DC_texture GL_AMD_compressed_ATC_texture "
    "GL_EXT_texture_type_2_10_10_10_REV GL_OES_depth_texture GL_OES_packed_depth_stencil "
    "GL_OES_standard_derivatives GL_OES_vertex_type_10_10_10_2 GL_OES_get_program_binary "
    "GL_AMD_program_binary_Z400 GL_EXT_texture_format_BGRA8888 GL_IMG_read_format GL_IMG_texture_compression_pvrtc "
    "GL_QCOM_driver_control GL_QCOM_performance_monitor_global_mode GL_IMG_user_clip_plane "
    "GL_IMG_texture_env_enhanced_fixed_function GL_APPLE_texture_2D_limited_npot GL_QCOM_writeonly_rendering "
    "GL_QCOM_extended_get GL_QCOM_extended_get2 GL_EXT_discard_framebuffer GL_EXT_read_format_bgra "
    "GL_IMG_program_binary GL_IMG_shader_binary GL_QCOM_tiled_rendering GL_OES_vertex_array_object "
    "GL_NV_coverage_sample GL_NV_depth_nonlinear GL_IMG_multisampled_render_to_texture GL_EXT_shader_texture_lod "
    "GL_APPLE_framebuffer_multisample GL_APPLE_texture_format_BGRA8888 GL_APPLE_texture_max_level "
    "GL_ARM_mali_shader_binary GL_ARM_rgba8 GL_ANGLE_framebuffer_blit GL_ANGLE_framebuffer_multisample "
    "GL_VIV_shader_binary GL_EXT_frag_depth GL_OES_EGL_image_external GL_DMP_shader_binary "
    "GL_IMG_texture_format_BGRA8888 ";

// Extraction with >> skips leading white space and stops at any white space, so the trailing space
// of AllNames adds no empty entry. The code under test differs: it splits at spaces only and does
// report empty names, so expected lists for it cannot be built with this helper.
std::vector<std::string> split(std::string const& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// Collects the set through queryExtension by asking for each value below EGLE_COUNT in rising
// order. The result is therefore sorted by value and free of duplicates, whatever order the text
// named them in. Expected vectors have to be written in value order too: EGLE_OES_depth24 (405)
// comes before EGLE_OES_depth32 even where the text has them reversed.
std::vector<E_GL_EXTENSION> setBits(SGLExtensionSet const& set)
{
    std::vector<E_GL_EXTENSION> out;
    for (uint32_t e = 0; e < EGLE_COUNT; ++e)
        if (set.queryExtension(static_cast<E_GL_EXTENSION>(e)))
            out.push_back(static_cast<E_GL_EXTENSION>(e));
    return out;
}

// Keeps the order of logging and drops the levels. Tests that care about a level look at
// log.lines() themselves.
std::vector<std::string> logTexts(videotest::LogLines const& log)
{
    std::vector<std::string> out;
    for (auto const& line : log.lines())
        out.push_back(line.text);
    return out;
}

// Goes through the overload without a size, so the terminator supplied by c_str() marks the end. A
// zero byte inside the text would cut it short; tests about zero bytes or missing terminators pass
// their own buffer instead.
SGLExtensionSet fromText(std::string const& text)
{
    SGLExtensionSet set;
    set.initExtensions(reinterpret_cast<const unsigned char*>(text.c_str()));
    return set;
}

} // namespace

TEST(GLExtensionNames, TableHoldsEveryNameInValueOrderThenNull)
{
    // The transcription is independent of the registry, so a name lost, added or moved in only one
    // of the two lists shows up as a difference. A new extension has to be entered in both, and
    // the counts below raised.
    const std::vector<std::string> expected = split(AllNames);
    // Both counts are fatal checks because the loop runs to EGLE_COUNT and indexes expected with
    // the same counter: a shorter transcription would be read past its end.
    ASSERT_EQ(expected.size(), 464u);
    ASSERT_EQ(EGLE_COUNT, 464u);
    const char* const* names = core::getStrings<E_GL_EXTENSION>();
    for (uint32_t e = 0; e < EGLE_COUNT; ++e) {
        // Must stop the test on a null entry, since the next line compares the pointer with a
        // std::string, which would read through it.
        ASSERT_NE(names[e], nullptr) << e;
        EXPECT_EQ(names[e], expected[e]) << "value " << e;
    }
    // The table has one entry more than there are names. Index 464 holds the null that lets a
    // reader walk the table without knowing the count.
    EXPECT_EQ(names[EGLE_COUNT], nullptr);
}

// The table test compares names with positions but never mentions an enumerator. These samples tie
// the three together: enumerator, number and text. They are spread from 0 to 463, so a value
// inserted or removed in the middle shifts the later samples. For instance, one extra enumerator
// before EGLE_OES_depth24 would make it 406 and fail its row.
TEST(GLExtensionNames, ValuesAndNamesAgree)
{
    struct Case {
        E_GL_EXTENSION value;
        uint32_t number;
        const char* name;
    };
    const Case cases[] = {
        {EGLE_ARB_multitexture, 0, "GL_ARB_multitexture"},
        {EGLE_ARB_shader_texture_lod, 50, "GL_ARB_shader_texture_lod"},
        {EGLE_EXT_copy_texture, 100, "GL_EXT_copy_texture"},
        {EGLE_SGIX_ir_instrument1, 150, "GL_SGIX_ir_instrument1"},
        {EGLE_EXT_stencil_wrap, 200, "GL_EXT_stencil_wrap"},
        {EGLE_3DFX_texture_compression_FXT1, 222, "GL_3DFX_texture_compression_FXT1"},
        {EGLE_NV_copy_depth_to_color, 250, "GL_NV_copy_depth_to_color"},
        {EGLE_EXT_framebuffer_object, 300, "GL_EXT_framebuffer_object"},
        {EGLE_APPLE_float_pixels, 350, "GL_APPLE_float_pixels"},
        {EGLE_OES_stencil_wrap, 400, "GL_OES_stencil_wrap"},
        {EGLE_OES_depth24, 405, "GL_OES_depth24"},
        {EGLE_IMG_multisampled_render_to_texture, 450, "GL_IMG_multisampled_render_to_texture"},
        {EGLE_IMG_texture_format_BGRA8888, 463, "GL_IMG_texture_format_BGRA8888"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(c.value), c.number) << c.name;
        // Compares characters; comparing the two pointers would only tell whether they are the
        // same literal.
        EXPECT_STREQ(core::getString(c.value), c.name);
        EXPECT_EQ(findGLExtension(c.name), c.value) << c.name;
    }
    // EGLE_COUNT is a legal index into the table but holds null there. getString has to turn that
    // into printable text, so callers can log the result of a failed lookup.
    EXPECT_STREQ(core::getString(EGLE_COUNT), "unknown");
}

// Round trip over the whole table: the name stored at e has to be found at e. With 464 names this
// reaches entries that the hand-picked samples miss, such as neighbours that share a long prefix.
TEST(GLExtensionNames, EveryNameIsFoundAtItsOwnValue)
{
    const char* const* names = core::getStrings<E_GL_EXTENSION>();
    // Holds std::string copies so that duplicates are found by content. A name stored twice could
    // be found at only one of its two values, and the message here says which name it was.
    std::set<std::string> seen;
    for (uint32_t e = 0; e < EGLE_COUNT; ++e) {
        EXPECT_EQ(findGLExtension(names[e]), e) << names[e];
        EXPECT_TRUE(seen.insert(names[e]).second) << "duplicate " << names[e];
    }
}

// The two names that older lists carry with a trailing space are stored bare: a name taken from an
// extension string never contains a space, so a stored space would make them unmatchable.
TEST(GLExtensionNames, NamesCarryNoSpaces)
{
    // Looks at the whole table first, then at the two names concerned, by lookup and by number.
    // The numbers 92 and 382 show that storing them bare did not move them.
    const char* const* names = core::getStrings<E_GL_EXTENSION>();
    for (uint32_t e = 0; e < EGLE_COUNT; ++e)
        EXPECT_EQ(std::strchr(names[e], ' '), nullptr) << "value " << e << " \"" << names[e] << "\"";
    EXPECT_EQ(findGLExtension("GL_ARB_shader_stencil_export"), EGLE_ARB_shader_stencil_export);
    EXPECT_EQ(EGLE_ARB_shader_stencil_export, 92u);
    EXPECT_EQ(findGLExtension("GL_AMD_blend_minmax_factor"), EGLE_AMD_blend_minmax_factor);
    EXPECT_EQ(EGLE_AMD_blend_minmax_factor, 382u);
}

TEST(GLExtensionNames, OnlyWholeExactNamesMatch)
{
    // Elements are string_view so that a name carries its own length and may hold a zero byte. The
    // literal with length 15 is the 14 characters of GL_OES_depth24 plus one zero: a comparison
    // that stops at the zero would wrongly match it, and so would one that ignores the length.
    const std::string_view misses[] = {
        "",
        "GL_OES_depth",            // prefix of a name
        "GL_OES_depth24x",         // a name as prefix
        "GL_OES_depth2",
        "XGL_OES_depth24",
        "gl_oes_depth24",          // letter case counts
        "GL_OES_DEPTH24",
        "GL_OES_depth24 ",
        " GL_OES_depth24",
        std::string_view("GL_OES_depth24\0", 15), // a zero byte is part of the name
        "GL_ARB_shader_stencil_export ",
        "GL_",
    };
    // EGLE_COUNT, one past the last value, is the answer for a name that is not found. Callers
    // have to check for it before using the result as an index.
    for (std::string_view name : misses)
        EXPECT_EQ(findGLExtension(name), EGLE_COUNT) << '"' << name << '"';
}

TEST(GLExtensionSet, NewSetIsEmpty)
{
    // initExtensions only adds bits and never clears any, so the constructor has to leave them all
    // clear: a stray bit would stay set for the life of the object.
    SGLExtensionSet set;
    EXPECT_TRUE(setBits(set).empty());
}

TEST(GLExtensionSet, KnownNameSetsExactlyItsBitAndEveryNameIsLogged)
{
    // Has to exist before the set is filled, because the lines compared below are logged during
    // that call.
    videotest::LogLines log;
    // The unlisted name must leave the bits alone and still be logged, which lets a log show what
    // a driver offers beyond the known list. The space at the very end closes the last name and
    // does not start an empty one.
    SGLExtensionSet set = fromText("GL_OES_depth24 GL_VENDOR_not_listed ");
    EXPECT_EQ(setBits(set), std::vector<E_GL_EXTENSION>{EGLE_OES_depth24});
    const std::vector<std::string> expected = {"Available OpenGL extensions:", "\tGL_OES_depth24",
                                               "\tGL_VENDOR_not_listed"};
    EXPECT_EQ(logTexts(log), expected);
    // An unknown name is normal driver output, so it must be logged at the same level as the
    // heading and the known names, not as a warning.
    for (auto const& line : log.lines())
        EXPECT_EQ(line.level, ELL_INFORMATION) << line.text;
}

TEST(GLExtensionSet, SplittingAtSpaces)
{
    // Each space closes a name, even an empty one, while what follows the last space counts only
    // if it is not empty. So "a  b" gives "a", "" and "b", a single space gives one empty name,
    // and an empty text gives none. In a row, bits are in value order and names in the order of
    // the text.
    struct Case {
        const char* text;
        std::vector<E_GL_EXTENSION> bits;
        std::vector<std::string> names; // as logged, without the tab
    };
    const Case cases[] = {
        // The last name needs no space after it.
        {"GL_OES_depth32 GL_OES_depth24", {EGLE_OES_depth24, EGLE_OES_depth32}, {"GL_OES_depth32", "GL_OES_depth24"}},
        // Two spaces in a row give an empty name that matches nothing.
        {"GL_OES_depth24  GL_OES_stencil8", {EGLE_OES_depth24, EGLE_OES_stencil8},
         {"GL_OES_depth24", "", "GL_OES_stencil8"}},
        {" GL_OES_depth24", {EGLE_OES_depth24}, {"", "GL_OES_depth24"}},
        {" ", {}, {""}},
        {"", {}, {}},
        // Only spaces separate: other white space stays inside a name.
        {"GL_OES_depth24\tGL_OES_depth32\nGL_OES_stencil8", {}, {"GL_OES_depth24\tGL_OES_depth32\nGL_OES_stencil8"}},
        // Names that a known name begins or ends with do not set its bit, nor does a different case.
        {"GL_OES_depth GL_OES_depth24x gl_OES_depth24 GL_OES_texture_float_linear", {EGLE_OES_texture_float_linear},
         {"GL_OES_depth", "GL_OES_depth24x", "gl_OES_depth24", "GL_OES_texture_float_linear"}},
        // A repeated name is logged each time.
        {"GL_OES_depth24 GL_OES_depth24 ", {EGLE_OES_depth24}, {"GL_OES_depth24", "GL_OES_depth24"}},
    };
    for (Case const& c : cases) {
        // Created anew for each row, so that lines logged for an earlier text are not compared
        // with this row's names.
        videotest::LogLines log;
        SGLExtensionSet set = fromText(c.text);
        EXPECT_EQ(setBits(set), c.bits) << '"' << c.text << '"';
        // The heading is expected even for the empty text, which has no names. Only a null pointer
        // leaves the log untouched, as NullStringSetsAndLogsNothing shows.
        std::vector<std::string> expected = {"Available OpenGL extensions:"};
        for (auto const& name : c.names)
            expected.push_back("\t" + name);
        EXPECT_EQ(logTexts(log), expected) << '"' << c.text << '"';
    }
}

TEST(GLExtensionSet, NullStringSetsAndLogsNothing)
{
    videotest::LogLines log;
    SGLExtensionSet set;
    set.initExtensions(nullptr);
    // A size does not make a null pointer readable: the pointer has to be tested before the first
    // of the claimed 100 bytes is touched.
    set.initExtensions(nullptr, 100);
    EXPECT_TRUE(setBits(set).empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(GLExtensionSet, FillingAgainAddsToTheSet)
{
    SGLExtensionSet set = fromText("GL_OES_depth24");
    // A second call must keep what the first one found, so extensions reported in several strings
    // can be gathered in one set. Code that wants a fresh result has to start from a new set.
    set.initExtensions(reinterpret_cast<const unsigned char*>("GL_OES_stencil8"));
    EXPECT_EQ(setBits(set), (std::vector<E_GL_EXTENSION>{EGLE_OES_depth24, EGLE_OES_stencil8}));
}

TEST(GLExtensionSet, StringOfAllNamesSetsEveryBit)
{
    SGLExtensionSet set = fromText(AllNames);
    // setBits can return at most 464 different values, so this size means that not one is missing.
    // It also shows that names close to each other in the table do not take each other's place
    // when they come in one long text.
    EXPECT_EQ(setBits(set).size(), 464u);
}

TEST(GLExtensionSet, ValuesOutsideTheSetAreNeverPresent)
{
    // A full set makes this strict. If a value outside the range were wrapped into it instead of
    // refused, it would land on a bit that is set: 1000 modulo 464 is 72, for example. With an
    // empty set the same mistake would still answer false and go unnoticed.
    SGLExtensionSet set = fromText(AllNames);
    // The boundary case matters most, because EGLE_COUNT is what findGLExtension returns for an
    // unknown name and may be passed straight on to queryExtension.
    EXPECT_FALSE(set.queryExtension(EGLE_COUNT));
    EXPECT_FALSE(set.queryExtension(static_cast<E_GL_EXTENSION>(1000)));
    EXPECT_FALSE(set.queryExtension(static_cast<E_GL_EXTENSION>(0xFFFFFFFFu)));
}

// The buffers below have no terminator and exactly the given size, so AddressSanitizer reports any
// read past them.
TEST(GLExtensionSet, BoundedTextWithoutTerminatorIsReadToItsEnd)
{
    const std::string text = "GL_OES_depth24 GL_OES_depth32";
    // Copying the characters leaves out the terminator: 14 + 1 + 14 = 29 bytes. The second name
    // ends exactly at the given size, with neither a space nor a zero after it, and must still
    // count.
    std::vector<unsigned char> bytes(text.begin(), text.end());
    SGLExtensionSet set;
    set.initExtensions(bytes.data(), bytes.size());
    EXPECT_EQ(setBits(set), (std::vector<E_GL_EXTENSION>{EGLE_OES_depth24, EGLE_OES_depth32}));

    SGLExtensionSet shorter;
    // The bytes that follow in memory are "24", so a reader that went two bytes past the given
    // size would find GL_OES_depth24. Staying inside, it sees only a prefix, which matches
    // nothing.
    shorter.initExtensions(bytes.data(), 12); // "GL_OES_depth"
    EXPECT_TRUE(setBits(shorter).empty());
}

TEST(GLExtensionSet, BoundedTextEndsAtAZeroByte)
{
    // The zero at index 14 lies inside the given size of 30. Whichever comes first, the zero or
    // the size, ends the text, so the stencil name behind it must be neither set nor logged.
    const unsigned char bytes[] = {'G', 'L', '_', 'O', 'E', 'S', '_', 'd', 'e', 'p', 't', 'h', '2', '4', 0,
                                   'G', 'L', '_', 'O', 'E', 'S', '_', 's', 't', 'e', 'n', 'c', 'i', 'l', '8'};
    videotest::LogLines log;
    SGLExtensionSet set;
    set.initExtensions(bytes, sizeof bytes);
    EXPECT_EQ(setBits(set), std::vector<E_GL_EXTENSION>{EGLE_OES_depth24});
    EXPECT_EQ(logTexts(log), (std::vector<std::string>{"Available OpenGL extensions:", "\tGL_OES_depth24"}));
}

namespace {

// Taken from the class so that the buffers below follow the bound if it changes. The warning text
// checked in OverlongTextIsCutAndItsPartialNameIgnored spells the number out and would have to be
// changed by hand.
constexpr std::size_t Max = SGLExtensionSet::MaxTextLength;

// A text of `size` bytes: a known name first, one long filler name, then `last` placed to end at
// byte `lastEnd` (exclusive), with spaces around it.
std::vector<unsigned char> longText(std::size_t size, std::string const& last, std::size_t lastEnd)
{
    // The filler contains no spaces, so everything between the first name and the last one reads
    // as a single huge name that matches nothing. No terminator is added; a test that needs one
    // writes it itself.
    std::vector<unsigned char> bytes(size, 'a');
    const std::string first = "GL_OES_depth32 ";
    std::memcpy(bytes.data(), first.data(), first.size());
    // With the 14 characters of GL_OES_depth24 and lastEnd = Max + 5, start is Max - 9, so the
    // nine bytes "GL_OES_de" lie inside the bound and five outside. lastEnd must not exceed size,
    // and the text needs room for the first name and the separating space before start.
    const std::size_t start = lastEnd - last.size();
    bytes[start - 1] = ' ';
    std::memcpy(bytes.data() + start, last.data(), last.size());
    // When the name ends with the buffer there is no byte left for a space, and writing one would
    // run past the vector.
    if (lastEnd < size)
        bytes[lastEnd] = ' ';
    return bytes;
}

} // namespace

TEST(GLExtensionSet, OverlongTextIsCutAndItsPartialNameIgnored)
{
    // GL_OES_depth24 runs across the bound: only its first bytes lie inside.
    std::vector<unsigned char> bytes = longText(Max + 64, "GL_OES_depth24", Max + 5);
    videotest::LogLines log;
    SGLExtensionSet set;
    set.initExtensions(bytes.data(), bytes.size());
    // Cutting the text must not throw away what was read before the cut: the first name still
    // counts, and only the one across the bound is dropped.
    EXPECT_EQ(setBits(set), std::vector<E_GL_EXTENSION>{EGLE_OES_depth32});
    EXPECT_TRUE(log.contains("OpenGL extension string longer than 1048576 bytes; the rest is ignored", ELL_WARNING));
    for (auto const& line : log.lines()) {
        // rfind with position 0 can match only at the start, so this picks the lines that begin
        // with the prefix. The filler is logged too but begins with "a" and is passed over. Had
        // the cut name been reported, its line would read "\tGL_OES_de" and fail the comparison.
        if (line.text.rfind("\tGL_OES_", 0) == 0) {
            EXPECT_EQ(line.text, "\tGL_OES_depth32") << "a cut name was logged";
        }
    }
}

TEST(GLExtensionSet, NameEndingAtTheBoundIsKept)
{
    // The name fills the last bytes inside the bound and the byte after it is a space.
    std::vector<unsigned char> bytes = longText(Max + 64, "GL_OES_depth24", Max);
    // Here the name covers the bytes Max - 14 to Max - 1. Seen from inside the bound it looks just
    // like a cut name; only the byte at index Max, a space, shows that it is complete. Dropping
    // the last name of every overlong text would lose it.
    SGLExtensionSet set;
    set.initExtensions(bytes.data(), bytes.size());
    EXPECT_EQ(setBits(set), (std::vector<E_GL_EXTENSION>{EGLE_OES_depth24, EGLE_OES_depth32}));
}

TEST(GLExtensionSet, UnterminatedTextIsNotReadPastTheBound)
{
    // Exactly one byte more than the bound and no terminator: the reader may look at every byte
    // but none beyond.
    std::vector<unsigned char> bytes = longText(Max + 1, "GL_OES_depth24", Max + 1);
    SGLExtensionSet set;
    // No size is passed, so the bound alone limits the reading. The name starts at Max - 13 and
    // its final "4" is at index Max, which is neither a space nor a zero: the name goes on past
    // the bound and is dropped. A read at Max + 1 would leave the allocation.
    set.initExtensions(bytes.data());
    EXPECT_EQ(setBits(set), std::vector<E_GL_EXTENSION>{EGLE_OES_depth32});
}

TEST(GLExtensionSet, TerminatedTextAtTheBoundIsReadWhole)
{
    std::vector<unsigned char> bytes = longText(Max + 1, "GL_OES_depth24", Max);
    // Replaces the space that longText put after the name. The text is now exactly Max bytes long
    // with its terminator at index Max, the longest one that is accepted whole.
    bytes[Max] = 0;
    videotest::LogLines log;
    SGLExtensionSet set;
    set.initExtensions(bytes.data());
    EXPECT_EQ(setBits(set), (std::vector<E_GL_EXTENSION>{EGLE_OES_depth24, EGLE_OES_depth32}));
    // A text of exactly the permitted length is not overlong. A reader that warned on reaching the
    // bound without looking at the byte there would set the right bits and fail only here.
    for (auto const& line : log.lines())
        EXPECT_NE(line.level, ELL_WARNING) << line.text;
}
