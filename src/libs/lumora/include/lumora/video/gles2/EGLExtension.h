/*
 * One macro list of extension identifiers is expanded into an enumeration, so an extension's value
 * is simply its zero-based position in the list. Two functions translate between values and names:
 * the string table is indexed by value, and the lookup goes from an exact name back to a value.
 * EGLE_COUNT serves both directions, as the number of extensions and as the answer for a name that
 * is not listed. Appending an entry at the end keeps the existing values, while inserting,
 * removing or moving one renumbers what follows, so every user of these values must then be
 * rebuilt together.
 */
#pragma once
// The OpenGL and OpenGL ES extensions the drivers know by name. The OpenGL driver keeps one bit per
// value in its extension set, filled once from the driver's extension string; extensions the list
// lacks are only logged. The list is written once below and gives both the values and their names
// ("GL_" followed by the identifier), so the two cannot drift apart.
#include <cstdint>
#include <string_view>

namespace lumora::video {

// X(identifier) per extension, in value order.
#define LUMORA_GL_EXTENSION_LIST(X) \
    X(ARB_multitexture) /* 0 */ \
    X(ARB_transpose_matrix) \
    X(ARB_multisample) \
    X(ARB_texture_env_add) \
    X(ARB_texture_cube_map) \
    X(ARB_texture_compression) \
    X(ARB_texture_border_clamp) \
    X(ARB_point_parameters) \
    X(ARB_vertex_blend) \
    X(ARB_matrix_palette) \
    X(ARB_texture_env_combine) /* 10 */ \
    X(ARB_texture_env_crossbar) \
    X(ARB_texture_env_dot3) \
    X(ARB_texture_mirrored_repeat) \
    X(ARB_depth_texture) \
    X(ARB_shadow) \
    X(ARB_shadow_ambient) \
    X(ARB_window_pos) \
    X(ARB_vertex_program) \
    X(ARB_fragment_program) \
    X(ARB_vertex_buffer_object) /* 20 */ \
    X(ARB_occlusion_query) \
    X(ARB_shader_objects) \
    X(ARB_vertex_shader) \
    X(ARB_fragment_shader) \
    X(ARB_shading_language_100) \
    X(ARB_texture_non_power_of_two) \
    X(ARB_point_sprite) \
    X(ARB_fragment_program_shadow) \
    X(ARB_draw_buffers) \
    X(ARB_texture_rectangle) /* 30 */ \
    X(ARB_color_buffer_float) \
    X(ARB_half_float_pixel) \
    X(ARB_texture_float) \
    X(ARB_pixel_buffer_object) \
    X(ARB_depth_buffer_float) \
    X(ARB_draw_instanced) \
    X(ARB_framebuffer_object) \
    X(ARB_framebuffer_sRGB) \
    X(ARB_geometry_shader4) \
    X(ARB_half_float_vertex) /* 40 */ \
    X(ARB_instanced_arrays) \
    X(ARB_map_buffer_range) \
    X(ARB_texture_buffer_object) \
    X(ARB_texture_compression_rgtc) \
    X(ARB_texture_rg) \
    X(ARB_vertex_array_object) \
    X(ARB_uniform_buffer_object) \
    X(ARB_compatibility) \
    X(ARB_copy_buffer) \
    X(ARB_shader_texture_lod) /* 50 */ \
    X(ARB_depth_clamp) \
    X(ARB_draw_elements_base_vertex) \
    X(ARB_fragment_coord_conventions) \
    X(ARB_provoking_vertex) \
    X(ARB_seamless_cube_map) \
    X(ARB_sync) \
    X(ARB_texture_multisample) \
    X(ARB_vertex_array_bgra) \
    X(ARB_draw_buffers_blend) \
    X(ARB_sample_shading) /* 60 */ \
    X(ARB_texture_cube_map_array) \
    X(ARB_texture_gather) \
    X(ARB_texture_query_lod) \
    X(ARB_shading_language_include) \
    X(ARB_texture_compression_bptc) \
    X(ARB_blend_func_extended) \
    X(ARB_explicit_attrib_location) \
    X(ARB_occlusion_query2) \
    X(ARB_sampler_objects) \
    X(ARB_shader_bit_encoding) /* 70 */ \
    X(ARB_texture_rgb10_a2ui) \
    X(ARB_texture_swizzle) \
    X(ARB_timer_query) \
    X(ARB_vertex_type_2_10_10_10_rev) \
    X(ARB_draw_indirect) \
    X(ARB_gpu_shader5) \
    X(ARB_gpu_shader_fp64) \
    X(ARB_shader_subroutine) \
    X(ARB_tessellation_shader) \
    X(ARB_texture_buffer_object_rgb32) /* 80 */ \
    X(ARB_transform_feedback2) \
    X(ARB_transform_feedback3) \
    X(ARB_ES2_compatibility) \
    X(ARB_get_program_binary) \
    X(ARB_separate_shader_objects) \
    X(ARB_shader_precision) \
    X(ARB_vertex_attrib_64bit) \
    X(ARB_viewport_array) \
    X(ARB_cl_event) \
    X(ARB_debug_output) /* 90 */ \
    X(ARB_robustness) \
    X(ARB_shader_stencil_export) \
    X(EXT_abgr) \
    X(EXT_blend_color) \
    X(EXT_polygon_offset) \
    X(EXT_texture) \
    X(EXT_texture3D) \
    X(SGIS_texture_filter4) \
    X(EXT_subtexture) \
    X(EXT_copy_texture) /* 100 */ \
    X(EXT_histogram) \
    X(EXT_convolution) \
    X(SGI_color_matrix) \
    X(SGI_color_table) \
    X(SGIS_pixel_texture) \
    X(SGIX_pixel_texture) \
    X(SGIS_texture4D) \
    X(SGI_texture_color_table) \
    X(EXT_cmyka) \
    X(EXT_texture_object) /* 110 */ \
    X(SGIS_detail_texture) \
    X(SGIS_sharpen_texture) \
    X(EXT_packed_pixels) \
    X(SGIS_texture_lod) \
    X(SGIS_multisample) \
    X(EXT_rescale_normal) \
    X(EXT_vertex_array) \
    X(EXT_misc_attribute) \
    X(SGIS_generate_mipmap) \
    X(SGIX_clipmap) /* 120 */ \
    X(SGIX_shadow) \
    X(SGIS_texture_edge_clamp) \
    X(SGIS_texture_border_clamp) \
    X(EXT_blend_minmax) \
    X(EXT_blend_subtract) \
    X(EXT_blend_logic_op) \
    X(SGIX_interlace) \
    X(SGIS_texture_select) \
    X(SGIX_sprite) \
    X(SGIX_texture_multi_buffer) /* 130 */ \
    X(EXT_point_parameters) \
    X(SGIX_instruments) \
    X(SGIX_texture_scale_bias) \
    X(SGIX_framezoom) \
    X(SGIX_tag_sample_buffer) \
    X(SGIX_reference_plane) \
    X(SGIX_flush_raster) \
    X(SGIX_depth_texture) \
    X(SGIS_fog_function) \
    X(SGIX_fog_offset) /* 140 */ \
    X(HP_image_transform) \
    X(HP_convolution_border_modes) \
    X(SGIX_texture_add_env) \
    X(EXT_color_subtable) \
    X(PGI_vertex_hints) \
    X(PGI_misc_hints) \
    X(EXT_paletted_texture) \
    X(EXT_clip_volume_hint) \
    X(SGIX_list_priority) \
    X(SGIX_ir_instrument1) /* 150 */ \
    X(SGIX_texture_lod_bias) \
    X(SGIX_shadow_ambient) \
    X(EXT_index_texture) \
    X(EXT_index_material) \
    X(EXT_index_func) \
    X(EXT_index_array_formats) \
    X(EXT_compiled_vertex_array) \
    X(EXT_cull_vertex) \
    X(SGIX_ycrcb) \
    X(EXT_fragment_lighting) /* 160 */ \
    X(IBM_rasterpos_clip) \
    X(HP_texture_lighting) \
    X(EXT_draw_range_elements) \
    X(WIN_phong_shading) \
    X(WIN_specular_fog) \
    X(SGIS_color_range) \
    X(EXT_light_texture) \
    X(SGIX_blend_alpha_minmax) \
    X(EXT_scene_marker) \
    X(SGIX_pixel_texture_bits) /* 170 */ \
    X(EXT_bgra) \
    X(SGIX_async) \
    X(SGIX_async_pixel) \
    X(SGIX_async_histogram) \
    X(INTEL_texture_scissor) \
    X(INTEL_parallel_arrays) \
    X(HP_occlusion_test) \
    X(EXT_pixel_transform) \
    X(EXT_pixel_transform_color_table) \
    X(EXT_shared_texture_palette) /* 180 */ \
    X(EXT_separate_specular_color) \
    X(EXT_secondary_color) \
    X(EXT_texture_env) \
    X(EXT_texture_perturb_normal) \
    X(EXT_multi_draw_arrays) \
    X(SUN_multi_draw_arrays) \
    X(EXT_fog_coord) \
    X(REND_screen_coordinates) \
    X(EXT_coordinate_frame) \
    X(EXT_texture_env_combine) /* 190 */ \
    X(APPLE_specular_vector) \
    X(APPLE_transform_hint) \
    X(SUNX_constant_data) \
    X(SUN_global_alpha) \
    X(SUN_triangle_list) \
    X(SUN_vertex) \
    X(EXT_blend_func_separate) \
    X(INGR_color_clamp) \
    X(INGR_interlace_read) \
    X(EXT_stencil_wrap) /* 200 */ \
    X(EXT_422_pixels) \
    X(NV_texgen_reflection) \
    X(SGIX_texture_range) \
    X(SUN_convolution_border_modes) \
    X(EXT_texture_env_add) \
    X(EXT_texture_lod_bias) \
    X(EXT_texture_filter_anisotropic) \
    X(EXT_vertex_weighting) \
    X(NV_light_max_exponent) \
    X(NV_vertex_array_range) /* 210 */ \
    X(NV_register_combiners) \
    X(NV_fog_distance) \
    X(NV_texgen_emboss) \
    X(NV_blend_square) \
    X(NV_texture_env_combine4) \
    X(MESA_resize_buffers) \
    X(MESA_window_pos) \
    X(EXT_texture_compression_s3tc) \
    X(IBM_cull_vertex) \
    X(IBM_multimode_draw_arrays) /* 220 */ \
    X(IBM_vertex_array_lists) \
    X(3DFX_texture_compression_FXT1) \
    X(3DFX_multisample) \
    X(3DFX_tbuffer) \
    X(EXT_multisample) \
    X(SGIX_vertex_preclip) \
    X(SGIX_vertex_preclip_hint) \
    X(SGIX_convolution_accuracy) \
    X(SGIX_resample) \
    X(SGIS_point_line_texgen) /* 230 */ \
    X(SGIS_texture_color_mask) \
    X(EXT_texture_env_dot3) \
    X(ATI_texture_mirror_once) \
    X(NV_fence) \
    X(IBM_static_data) \
    X(IBM_texture_mirrored_repeat) \
    X(NV_evaluators) \
    X(NV_packed_depth_stencil) \
    X(NV_register_combiners2) \
    X(NV_texture_compression_vtc) /* 240 */ \
    X(NV_texture_rectangle) \
    X(NV_texture_shader) \
    X(NV_texture_shader2) \
    X(NV_vertex_array_range2) \
    X(NV_vertex_program) \
    X(SGIX_texture_coordinate_clamp) \
    X(OML_interlace) \
    X(OML_subsample) \
    X(OML_resample) \
    X(NV_copy_depth_to_color) /* 250 */ \
    X(ATI_envmap_bumpmap) \
    X(ATI_fragment_shader) \
    X(ATI_pn_triangles) \
    X(ATI_vertex_array_object) \
    X(EXT_vertex_shader) \
    X(ATI_vertex_streams) \
    X(ATI_element_array) \
    X(SUN_mesh_array) \
    X(SUN_slice_accum) \
    X(NV_multisample_filter_hint) /* 260 */ \
    X(NV_depth_clamp) \
    X(NV_occlusion_query) \
    X(NV_point_sprite) \
    X(NV_texture_shader3) \
    X(NV_vertex_program1_1) \
    X(EXT_shadow_funcs) \
    X(EXT_stencil_two_side) \
    X(ATI_text_fragment_shader) \
    X(APPLE_client_storage) \
    X(APPLE_element_array) /* 270 */ \
    X(APPLE_fence) \
    X(APPLE_vertex_array_object) \
    X(APPLE_vertex_array_range) \
    X(APPLE_ycbcr_422) \
    X(S3_s3tc) \
    X(ATI_draw_buffers) \
    X(ATI_texture_env_combine3) \
    X(ATI_texture_float) \
    X(NV_float_buffer) \
    X(NV_fragment_program) /* 280 */ \
    X(NV_half_float) \
    X(NV_pixel_data_range) \
    X(NV_primitive_restart) \
    X(NV_texture_expand_normal) \
    X(NV_vertex_program2) \
    X(ATI_map_object_buffer) \
    X(ATI_separate_stencil) \
    X(ATI_vertex_attrib_array_object) \
    X(EXT_depth_bounds_test) \
    X(EXT_texture_mirror_clamp) /* 290 */ \
    X(EXT_blend_equation_separate) \
    X(MESA_pack_invert) \
    X(MESA_ycbcr_texture) \
    X(EXT_pixel_buffer_object) \
    X(NV_fragment_program_option) \
    X(NV_fragment_program2) \
    X(NV_vertex_program2_option) \
    X(NV_vertex_program3) \
    X(EXT_texture_compression_dxt1) \
    X(EXT_framebuffer_object) /* 300 */ \
    X(GREMEDY_string_marker) \
    X(EXT_packed_depth_stencil) \
    X(EXT_stencil_clear_tag) \
    X(EXT_texture_sRGB) \
    X(EXT_framebuffer_blit) \
    X(EXT_framebuffer_multisample) \
    X(MESAX_texture_stack) \
    X(EXT_timer_query) \
    X(EXT_gpu_program_parameters) \
    X(APPLE_flush_buffer_range) /* 310 */ \
    X(NV_gpu_program4) \
    X(NV_geometry_program4) \
    X(EXT_geometry_shader4) \
    X(NV_vertex_program4) \
    X(EXT_gpu_shader4) \
    X(EXT_draw_instanced) \
    X(EXT_packed_float) \
    X(EXT_texture_array) \
    X(EXT_texture_buffer_object) \
    X(EXT_texture_compression_latc) /* 320 */ \
    X(EXT_texture_compression_rgtc) \
    X(EXT_texture_shared_exponent) \
    X(NV_depth_buffer_float) \
    X(NV_fragment_program4) \
    X(NV_framebuffer_multisample_coverage) \
    X(EXT_framebuffer_sRGB) \
    X(NV_geometry_shader4) \
    X(NV_parameter_buffer_object) \
    X(EXT_draw_buffers2) \
    X(NV_transform_feedback) /* 330 */ \
    X(EXT_bindable_uniform) \
    X(EXT_texture_integer) \
    X(GREMEDY_frame_terminator) \
    X(NV_conditional_render) \
    X(NV_present_video) \
    X(EXT_transform_feedback) \
    X(EXT_direct_state_access) \
    X(EXT_vertex_array_bgra) \
    X(EXT_texture_swizzle) \
    X(NV_explicit_multisample) /* 340 */ \
    X(NV_transform_feedback2) \
    X(ATI_meminfo) \
    X(AMD_performance_monitor) \
    X(AMD_texture_texture4) \
    X(AMD_vertex_shader_tessellator) \
    X(EXT_provoking_vertex) \
    X(EXT_texture_snorm) \
    X(AMD_draw_buffers_blend) \
    X(APPLE_texture_range) \
    X(APPLE_float_pixels) /* 350 */ \
    X(APPLE_vertex_program_evaluators) \
    X(APPLE_aux_depth_stencil) \
    X(APPLE_object_purgeable) \
    X(APPLE_row_bytes) \
    X(APPLE_rgb_422) \
    X(NV_video_capture) \
    X(EXT_swap_control) \
    X(NV_copy_image) \
    X(EXT_separate_shader_objects) \
    X(NV_parameter_buffer_object2) /* 360 */ \
    X(NV_shader_buffer_load) \
    X(NV_vertex_buffer_unified_memory) \
    X(NV_texture_barrier) \
    X(AMD_shader_stencil_export) \
    X(AMD_seamless_cubemap_per_texture) \
    X(AMD_conservative_depth) \
    X(EXT_shader_image_load_store) \
    X(EXT_vertex_attrib_64bit) \
    X(NV_gpu_program5) \
    X(NV_gpu_shader5) /* 370 */ \
    X(NV_shader_buffer_store) \
    X(NV_tessellation_program5) \
    X(NV_vertex_attrib_integer_64bit) \
    X(NV_multisample_coverage) \
    X(AMD_name_gen_delete) \
    X(AMD_debug_output) \
    X(NV_vdpau_interop) \
    X(AMD_transform_feedback3_lines_triangles) \
    X(AMD_depth_clamp_separate) \
    X(EXT_texture_sRGB_decode) /* 380 */ \
    X(NV_texture_multisample) \
    X(AMD_blend_minmax_factor) \
    X(OES_blend_equation_separate) \
    X(OES_blend_func_separate) \
    X(OES_blend_subtract) \
    X(OES_byte_coordinates) \
    X(OES_compressed_ETC1_RGB8_texture) \
    X(OES_compressed_paletted_texture) \
    X(OES_draw_texture) \
    X(OES_extended_matrix_palette) /* 390 */ \
    X(OES_fixed_point) \
    X(OES_framebuffer_object) \
    X(OES_matrix_get) \
    X(OES_matrix_palette) \
    X(OES_point_size_array) \
    X(OES_point_sprite) \
    X(OES_query_matrix) \
    X(OES_read_format) \
    X(OES_single_precision) \
    X(OES_stencil_wrap) /* 400 */ \
    X(OES_texture_cube_map) \
    X(OES_texture_env_crossbar) \
    X(OES_texture_mirrored_repeat) \
    X(OES_EGL_image) \
    X(OES_depth24) \
    X(OES_depth32) \
    X(OES_element_index_uint) \
    X(OES_fbo_render_mipmap) \
    X(OES_fragment_precision_high) \
    X(OES_mapbuffer) /* 410 */ \
    X(OES_rgb8_rgba8) \
    X(OES_stencil1) \
    X(OES_stencil4) \
    X(OES_stencil8) \
    X(OES_texture_3D) \
    X(OES_texture_float_linear) \
    X(OES_texture_half_float_linear) \
    X(OES_texture_float) \
    X(OES_texture_half_float) \
    X(OES_texture_npot) /* 420 */ \
    X(OES_vertex_half_float) \
    X(AMD_compressed_3DC_texture) \
    X(AMD_compressed_ATC_texture) \
    X(EXT_texture_type_2_10_10_10_REV) \
    X(OES_depth_texture) \
    X(OES_packed_depth_stencil) \
    X(OES_standard_derivatives) \
    X(OES_vertex_type_10_10_10_2) \
    X(OES_get_program_binary) \
    X(AMD_program_binary_Z400) /* 430 */ \
    X(EXT_texture_format_BGRA8888) \
    X(IMG_read_format) \
    X(IMG_texture_compression_pvrtc) \
    X(QCOM_driver_control) \
    X(QCOM_performance_monitor_global_mode) \
    X(IMG_user_clip_plane) \
    X(IMG_texture_env_enhanced_fixed_function) \
    X(APPLE_texture_2D_limited_npot) \
    X(QCOM_writeonly_rendering) \
    X(QCOM_extended_get) /* 440 */ \
    X(QCOM_extended_get2) \
    X(EXT_discard_framebuffer) \
    X(EXT_read_format_bgra) \
    X(IMG_program_binary) \
    X(IMG_shader_binary) \
    X(QCOM_tiled_rendering) \
    X(OES_vertex_array_object) \
    X(NV_coverage_sample) \
    X(NV_depth_nonlinear) \
    X(IMG_multisampled_render_to_texture) /* 450 */ \
    X(EXT_shader_texture_lod) \
    X(APPLE_framebuffer_multisample) \
    X(APPLE_texture_format_BGRA8888) \
    X(APPLE_texture_max_level) \
    X(ARM_mali_shader_binary) \
    X(ARM_rgba8) \
    X(ANGLE_framebuffer_blit) \
    X(ANGLE_framebuffer_multisample) \
    X(VIV_shader_binary) \
    X(EXT_frag_depth) /* 460 */ \
    X(OES_EGL_image_external) \
    X(DMP_shader_binary) \
    X(IMG_texture_format_BGRA8888)

// Values start at 0 and have no gaps, so one can index an array of EGLE_COUNT elements directly;
// OES_depth24, five places after the entry marked 400, is 405. The enumeration is unscoped, so a
// value converts to an integer without a cast. The fixed underlying type lets an integer cast to
// this type hold numbers beyond EGLE_COUNT, so check the range before indexing with such a value.
// In the name table EGLE_COUNT itself still reads the closing null, but anything larger lies past
// the end.
enum E_GL_EXTENSION : uint32_t {
// Pasting the prefix on is also what makes entries such as 3DFX_multisample usable: an identifier
// cannot begin with a digit, but EGLE_3DFX_multisample is valid. Because the argument is an
// operand of ##, it is pasted as written and not macro-expanded first. The trailing comma belongs
// to the helper, since the list puts no separator between its entries, and it lets EGLE_COUNT
// follow the last one directly. The helper is needed for this one expansion only, whereas the list
// macro stays defined and can be expanded again with another helper.
#define LUMORA_GL_EXTENSION_VALUE(name) EGLE_##name,
    // The helper's name is passed without parentheses, so it is not expanded here but once per
    // entry, when the list puts it in place of X: the first entry becomes EGLE_ARB_multitexture
    // with value 0 and the last EGLE_IMG_texture_format_BGRA8888 with 463. An identifier listed
    // twice would declare the same enumerator twice and stop the build. The position marks inside
    // the list must stay block comments: its lines are joined by backslashes before comments are
    // removed, so a line comment would swallow every entry after it and shrink EGLE_COUNT without
    // an error here.
    LUMORA_GL_EXTENSION_LIST(LUMORA_GL_EXTENSION_VALUE)
#undef LUMORA_GL_EXTENSION_VALUE
    EGLE_COUNT, // 464: no extension
};

// EGLE_COUNT + 1 entries: the names ("GL_OES_depth24") in value order, then null.
const char* const* getStringsInternal(E_GL_EXTENSION*);

// The extension named exactly `name` (case-sensitive, whole name only), or EGLE_COUNT.
E_GL_EXTENSION findGLExtension(std::string_view name);

} // namespace lumora::video
