/*
 * Holds the fixed word lists and item tables the bench generator draws from. Each is built on its
 * first call and then returned by const reference. Most lists come from one UTF-8 literal split by
 * words(), inside accessors the WORDS macro defines with a function-local static, so building is
 * lazy and happens once even across threads. signItems, materialFamilies and expenseItems are
 * static vectors of aggregates whose brace order follows the structs in the header. pinyinInitials
 * turns names into letter codes through a hash it builds once from a table of initials.
 */
#include "vocabulary.h"

#include <QHash>

namespace Vocab {

namespace {

// Words separated by blanks; '|' instead where an entry holds a blank itself.
QStringList words(const char *text)
{
    // The separator is chosen per literal: one '|' anywhere makes the whole text split on bars
    // only, so blanks inside an entry survive. Empty parts are dropped, so doubled or trailing
    // separators add no empty word. Example: "A B|C" gives "A B" and "C", while "A B C" gives
    // three words.
    const QString s = QString::fromUtf8(text);
    return s.split(s.contains(QLatin1Char('|')) ? QLatin1Char('|') : QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Used for single labels that must not be split, such as item names, categories and units.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Each use defines an accessor whose list is split on the first call and shared afterwards. The
// macro is undefined after the last list so it goes no further.
#define WORDS(fn, text)                              \
    const QStringList &fn()                          \
    {                                                \
        static const QStringList list = words(text); \
        return list;                                 \
    }

// Every list here follows the rules of words(). Placeholders in the institution and branch-suffix
// entries stay as "%1" and "%2" for callers to fill with arg().
WORDS(surnames, "张 王 李 赵 刘 陈 杨 黄 周 吴 徐 孙 胡 朱 高 林 何 郭 马 罗 梁 宋 郑 谢 韩 唐 冯 于 董 萧 程 曹 袁 "
                "邓 许 傅 沈 曾 彭 吕 苏 卢 蒋 蔡 贾 丁 魏 薛 叶 余 潘 杜 戴 夏 钟 汪 田 任 姜 范 方 石 姚 谭 廖 邹 "
                "熊 金 陆 郝 孔 白 崔 康 毛 邱 秦 江 史 顾 侯 邵 孟 龙 万 段 雷 钱 汤 尹 黎 易 常 武 乔 贺 赖 龚 文")
WORDS(givenNames, "伟 芳 娜 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 秀英 霞 平 刚 桂英 华 建华 志强 建国 海燕 晓燕 "
                  "丽娟 国强 文 斌 婷 俊 鹏 辉 玲 红 燕 飞 宇 浩 欣 琳 健 波 宁 晶 雪 佳 凯 亮 成 龙 峰 志明 永红 "
                  "小红 丽华 淑珍 建军 少华 锦荣 家豪 嘉欣 子轩 梓涵 志伟 伟强 美玲 秀兰 春梅 玉兰 金凤 德明 国华")
WORDS(cities, "佛山市 广州市 东莞市 中山市 江门市 肇庆市 珠海市 深圳市")
WORDS(districts, "禅城区 南海区 顺德区 三水区 高明区 桂城 大沥镇 狮山镇 乐从镇 北滘镇 容桂 里水镇 西樵镇 九江镇 "
                 "张槎 石湾镇 龙江镇 杏坛镇")
WORDS(otherDistricts, "城南区 城北区 城东区 城西区 开发区 新城区 高新区 老城区")
WORDS(roads, "人民路 中山路 建设路 解放路 文化路 新华路 东风路 环城路 工业大道 季华路 佛山大道 汾江路 岭南大道 "
             "朝安路 祖庙路 南海大道 桂澜路 海八路 广佛路 创业路 金融街 商业街 同济路 绿景路 魁奇路 华远东路")
WORDS(brandCores, "金鼎 鑫源 华美 宏达 盛世 恒通 永盛 嘉禾 新世纪 佳和 汇丰 福临 天和 万家 利达 顺发 众诚 德信 "
                  "乐美 美佳 百佳 富源 兴隆 荣华 隆昌 明珠 中天 东方 金帆 海天 蓝天 绿源 创新 星光 长城 银河 宝龙 "
                  "锦绣 瑞丰 康宁 润达 泰和 信诚 鼎盛 凯旋 新时代 骏业 聚福 金诚 华辉 粤海 南方 和兴 广信 万通 "
                  "昌盛 恒基 富华 美景 新概念 联创 宏图 华夏 建兴 东升 利民 好运来 大福 喜洋洋 一品 五洲 四季")
WORDS(industries, "装饰工程 建材 电器 家具 五金 物流 贸易 餐饮管理 房地产 汽车服务 电子科技 服装 陶瓷 物业管理 "
                  "教育咨询 医药 食品 酒店管理 文化传播 机械设备 网络科技 照明电器 铝业 塑料制品 印刷 眼镜 珠宝")
WORDS(shopTypes, "烟酒店 超市 便利店 五金店 餐厅 饭店 酒家 茶庄 药店 诊所 美容院 理发店 服装店 鞋店 眼镜店 手机店 "
                 "水果店 面包店 奶茶店 火锅店 粥铺 汽车维修厂 洗车行 家电城 建材店 灯饰店 花店 书店 文具店 培训中心 "
                 "幼儿园 健身房 宾馆 茶餐厅 烧腊店 海鲜酒楼 农庄 足浴店 口腔门诊 宠物店 母婴店 家私城 陶瓷店")
WORDS(institutions, "%1第一中学 %1第三中学 %1实验小学 %1人民医院 %1中医院 %1妇幼保健院 %1街道办事处 "
                    "%1市场监督管理所 %1派出所 %1税务分局 %1供电所 %1社区卫生服务中心 %1图书馆 %1文化站 %1消防救援站")
WORDS(branchSuffixes, "%1分公司 %1分店 %2店 %2门店 %1办事处 %1营业部")
WORDS(departments, "工程部 项目部 门市部 售后服务部 仓库 行政部 市场部 采购部")
WORDS(requirements, "含安装|加急|户外防水|背面打孔|含运输|按效果图制作|周末前完成|需上门测量|高空作业|白天安装|"
                    "颜色按样板|不含安装|需开发票|字体用方正大黑|边缘倒圆角|加亚克力保护面")
WORDS(orderRemarks, "加急 含安装 客户自提 货到付款 开增值税发票 老客户优惠 按样板制作 节前必须完成 先送样板确认 "
                    "与上次同款")
WORDS(deliveryMethods, "送货上门 客户自提 物流托运 快递 安装队送货")
WORDS(paymentMethods, "现金 月结 转账 微信 支付宝 预付全款 预付定金")
WORDS(supplierGoods, "亚克力 铝塑板 LED照明 五金 喷绘材料 标识材料 不锈钢 广告材料 灯箱型材 电子 写真器材 板材")
WORDS(supplierSuffixes, "有限公司 厂 经营部 商行 材料店 贸易有限公司")
WORDS(mobilePrefixes, "130 131 132 133 135 136 137 138 139 150 151 152 155 158 159 177 180 186 188 189 199")
WORDS(units, "平方 个 米 块 张 套 支 瓶 盒 卷 桶 根 件 项")

WORDS(customerStates, "正常 暂停 潜在 流失")
WORDS(creditLevels, "优 良 中 差")
WORDS(importance, "重要 一般 次要")
WORDS(customerTypes, "企业 个体 政府机关 学校 医院 个人")
WORDS(customerGrades, "A级 B级 C级 D级")
WORDS(customerSources, "老客户介绍 网络推广 上门 电话 路过 展会")

#undef WORDS

const std::vector<SignItem> &signItems()
{
    using Q = Quantity;
    // Each entry follows SignItem: name, category, unit, quantity kind, price range, range A,
    // range B, models, content templates, materials and weight. Area items leave models empty, and
    // range B is 0 for every other kind. For example, the shop-front sign is 3 to 15 m wide and
    // 0.8 to 2.5 m high, at 180 to 420 per square metre. Installation and design have range A of 1
    // to 1, so their quantity is always 1. Lists with blanks inside an entry, such as sign sizes
    // with a stand note or "A4 双面", use bars. Every material named here is the name of an entry in
    // materialFamilies.
    static const std::vector<SignItem> items = {
        {u("门头招牌"), u("招牌"), u("平方"), Q::Area, 180, 420, 3, 15, 0.8, 2.5, {},
         words("%1门头，铝塑板底+亚克力字|%1门头，LED发光字+钢架|%1门头翻新|%1门头招牌，含钢结构"),
         words("铝塑板 镀锌方管 亚克力板 LED模组 开关电源 角铁"), 12},
        {u("LED发光字"), u("发光字"), u("个"), Q::Chars, 35, 150, 2, 16, 0, 0,
         words("高30cm 高40cm 高50cm 高60cm 高80cm 高100cm 高120cm"),
         words("“%1”字样|%1 树脂发光字|%1 迷你发光字|%1 外露发光字"),
         words("LED模组 亚克力板 发光字边条 开关电源 电线"), 10},
        {u("亚克力水晶字"), u("水晶字"), u("个"), Q::Chars, 12, 80, 2, 20, 0, 0,
         words("高10cm 高15cm 高20cm 高30cm 厚1cm 厚2cm"),
         words("“%1”水晶字，前台背景墙|%1 公司名称水晶字|企业文化墙水晶字"),
         words("亚克力板 亚克力胶水 双面胶"), 7},
        {u("灯箱"), u("灯箱"), u("平方"), Q::Area, 220, 580, 0.6, 4, 0.6, 2, {},
         words("%1 双面灯箱|%1 吸塑灯箱|%1 卡布灯箱|%1 超薄拉布灯箱"),
         words("卡布灯箱型材 喷绘布 LED灯带 开关电源 灯箱片 吸塑面板"), 8},
        {u("写真喷绘"), u("喷绘"), u("平方"), Q::Area, 15, 45, 2, 20, 1, 6, {},
         words("%1 宣传画面|%1 围挡喷绘|%1 活动海报写真|%1 户外喷绘布画面"),
         words("喷绘布 背胶写真 相纸"), 16},
        {u("不锈钢钛金字"), u("金属字"), u("个"), Q::Chars, 45, 160, 2, 12, 0, 0,
         words("高20cm 高30cm 高40cm 高60cm 高80cm"),
         words("“%1”钛金字|%1 楼顶大字|%1 不锈钢烤漆字"),
         words("不锈钢板 钛金板 结构胶"), 4},
        {u("指示牌"), u("标识"), u("块"), Q::Count, 60, 380, 1, 30, 0, 0,
         words("300*100mm|400*150mm|600*200mm|800*300mm|1200*2000mm 立式"),
         words("%1 楼层指示牌|%1 科室牌|消防安全指示牌|停车场导向牌|%1 门牌"),
         words("铝塑板 亚克力板 不锈钢板 刻字膜"), 8},
        {u("展板"), u("展板"), u("块"), Q::Count, 40, 180, 1, 25, 0, 0,
         words("600*900mm 900*1200mm 1200*2400mm A1 A0"),
         words("%1 宣传展板|%1 制度牌|%1 公司简介展板|安全生产宣传展板"),
         words("KT板 雪弗板 背胶写真"), 8},
        {u("易拉宝"), u("展架"), u("套"), Q::Count, 60, 160, 1, 10, 0, 0,
         words("80*200cm 85*200cm 100*200cm"),
         words("%1 活动易拉宝|%1 招聘易拉宝|新品推广易拉宝"),
         words("易拉宝架 相纸"), 6},
        {u("X展架"), u("展架"), u("套"), Q::Count, 35, 90, 1, 10, 0, 0,
         words("60*160cm 80*180cm"),
         words("%1 X展架画面|%1 促销X展架"),
         words("X展架 相纸"), 4},
        {u("广告横幅"), u("横幅"), u("米"), Q::Length, 8, 25, 2, 40, 0, 0,
         words("宽0.7米 宽0.9米 宽1.2米"),
         words("热烈庆祝%1开业大吉|%1 开业横幅|%1 周年庆横幅|欢迎各级领导莅临%1指导工作"),
         words("喷绘布"), 7},
        {u("铜牌"), u("牌匾"), u("块"), Q::Count, 120, 680, 1, 5, 0, 0,
         words("300*450mm 400*600mm 600*900mm"),
         words("%1 腐蚀铜牌|%1 授权牌|%1 荣誉牌"),
         words("铜板"), 2},
        {u("车身贴"), u("车贴"), u("平方"), Q::Area, 60, 160, 1, 6, 0.5, 1.5, {},
         words("%1 车身广告|%1 货车车厢贴"),
         words("背胶写真 反光膜"), 3},
        {u("形象墙"), u("形象墙"), u("平方"), Q::Area, 260, 680, 2, 6, 1.5, 3, {},
         words("%1 前台形象墙|%1 企业文化墙"),
         words("亚克力板 不锈钢板 铝塑板 LED灯带"), 2},
        {u("PVC雕刻字"), u("雕刻字"), u("个"), Q::Chars, 8, 45, 2, 30, 0, 0,
         words("厚5mm 厚10mm 厚15mm 厚20mm"),
         words("%1 PVC雕刻字|%1 办公室标语"),
         words("雪弗板 油漆 雕刻刀"), 4},
        {u("宣传单页"), u("印刷品"), u("张"), Q::Count, 0.12, 0.6, 500, 10000, 0, 0,
         words("A4 双面|A5 单面|三折页"),
         words("%1 宣传单页|%1 优惠券"), {}, 4},
        {u("玻璃贴"), u("刻字"), u("平方"), Q::Area, 35, 90, 0.5, 3, 0.3, 2, {},
         words("%1 玻璃门贴|%1 营业时间贴|%1 防撞条"),
         words("即时贴 刻字膜"), 5},
        {u("安装费"), u("安装"), u("项"), Q::Count, 150, 1500, 1, 1, 0, 0, words("高空作业 地面安装"),
         words("%1 门头拆旧及安装|%1 高空作业安装|%1 室内安装"), words("膨胀螺丝 自攻螺丝 玻璃胶 钢丝绳"), 8},
        {u("设计费"), u("设计"), u("项"), Q::Count, 100, 800, 1, 1, 0, 0, words("效果图 平面设计"),
         words("%1 LOGO设计|%1 门头效果图设计"), {}, 3},
    };
    // The weights add up to 121. Used as relative weights, the print item at 16 is chosen about
    // 13% of the time, and the brass plate or image wall at 2 under 2%.
    return items;
}

const std::vector<MaterialFamily> &materialFamilies()
{
    // Each entry follows MaterialFamily: name, category, unit, cost range, barcode flag, sizes and
    // colours. An empty colour list means the family comes in no colours. Sizes with blanks
    // inside, such as the KT board or LED strip entries, are bar-separated. Every character of
    // these names must appear in the pinyinInitials table, or its code gets a '?'.
    static const std::vector<MaterialFamily> families = {
        {u("亚克力板"), u("板材"), u("张"), 90, 420, false, words("2mm 3mm 5mm 8mm 10mm"), words("透明 乳白 大红 宝蓝 黑色 黄色")},
        {u("铝塑板"), u("板材"), u("张"), 60, 180, false, words("3mm 4mm 5mm"), words("银色 白色 香槟金 拉丝银 大红")},
        {u("LED模组"), u("灯饰电器"), u("个"), 0.6, 2.5, true, words("三灯 两灯 单灯"), words("白光 暖白 红光 蓝光 绿光")},
        {u("镀锌方管"), u("型材"), u("米"), 6, 28, false, words("20*20 20*40 30*30 40*40 40*60 50*50"), {}},
        {u("不锈钢板"), u("板材"), u("张"), 150, 600, false, words("0.6mm 0.8mm 1.0mm 1.2mm"), words("钛金 镜面 拉丝 玫瑰金")},
        {u("雪弗板"), u("板材"), u("张"), 25, 160, false, words("3mm 5mm 8mm 10mm 15mm 20mm"), {}},
        {u("背胶写真"), u("喷绘材料"), u("平方"), 6, 15, false, words("0.914米 1.07米 1.27米 1.52米"), words("哑光 亮光")},
        {u("相纸"), u("喷绘材料"), u("平方"), 5, 12, false, words("0.914米 1.27米 1.52米"), words("PP纸 高光")},
        {u("喷绘布"), u("喷绘材料"), u("平方"), 3, 12, false, words("2.2米 3.2米 5米"), words("外光布 内光布 灯箱布 黑底布")},
        {u("开关电源"), u("灯饰电器"), u("个"), 25, 160, true, words("60W 100W 200W 300W 400W"), words("防雨型 普通型")},
        {u("电线"), u("灯饰电器"), u("米"), 0.8, 3.5, false, words("1.0平方 1.5平方 2.5平方 4平方"), words("红 黑")},
        {u("角铁"), u("型材"), u("米"), 5, 18, false, words("25*25 30*30 40*40 50*50"), {}},
        {u("玻璃胶"), u("耗材"), u("支"), 8, 28, true, words("300ml"), words("透明 白色 黑色")},
        {u("结构胶"), u("耗材"), u("支"), 18, 45, true, words("300ml 590ml"), {}},
        {u("亚克力胶水"), u("耗材"), u("瓶"), 12, 30, true, words("50ml 100ml"), {}},
        {u("自攻螺丝"), u("五金"), u("盒"), 8, 25, false, words("M3*10 M4*16 M4*25 M5*30"), {}},
        {u("膨胀螺丝"), u("五金"), u("盒"), 15, 45, false, words("M6 M8 M10 M12"), {}},
        {u("KT板"), u("板材"), u("张"), 6, 20, false, words("5mm 0.9*1.8米|5mm 1.2*2.4米|10mm 1.2*2.4米"), {}},
        {u("发光字边条"), u("型材"), u("米"), 3, 12, false, words("铝 8cm|铝 10cm|铝 12cm|不锈钢 10cm|不锈钢 12cm"),
         words("银色 钛金 黑色")},
        {u("灯箱片"), u("喷绘材料"), u("平方"), 12, 35, false, words("1.07米 1.27米"), {}},
        {u("卡布灯箱型材"), u("型材"), u("米"), 12, 45, false, words("单面8cm 双面10cm 双面12cm 单面15cm"), {}},
        {u("LED灯带"), u("灯饰电器"), u("米"), 3, 12, true, words("2835 60灯|5050 60灯|5050 30灯"), words("白光 暖白")},
        {u("T5灯管"), u("灯饰电器"), u("支"), 8, 22, true, words("0.6米 0.9米 1.2米"), {}},
        {u("反光膜"), u("喷绘材料"), u("平方"), 15, 60, false, words("工程级 高强级"), words("白色 黄色 红色 蓝色 绿色")},
        {u("刻字膜"), u("喷绘材料"), u("卷"), 60, 160, false, words("0.61*50米 1.22*50米"),
         words("白色 黑色 大红 宝蓝 金色 银色 中黄")},
        {u("即时贴"), u("喷绘材料"), u("平方"), 4, 12, false, words("普通 磨砂"), words("透明 白色")},
        {u("油漆"), u("耗材"), u("桶"), 40, 220, true, words("1L 5L"), words("白色 黑色 大红 金色")},
        {u("钛金板"), u("板材"), u("张"), 260, 720, false, words("0.8mm 1.0mm"), words("镜面钛金 拉丝钛金")},
        {u("铜板"), u("板材"), u("张"), 380, 1200, false, words("1.0mm 1.5mm 2.0mm"), {}},
        {u("雕刻刀"), u("五金"), u("支"), 15, 80, false, words("3.175*0.2 3.175*0.3 6*0.5 单刃3mm 双刃4mm"), {}},
        {u("双面胶"), u("耗材"), u("卷"), 3, 25, true, words("1cm|2cm|3M 2cm|泡棉 2cm"), {}},
        {u("钢丝绳"), u("五金"), u("米"), 1, 5, false, words("2mm 3mm 4mm"), {}},
        {u("易拉宝架"), u("展具"), u("个"), 25, 90, true, words("80*200cm 85*200cm 100*200cm"), words("铝合金 塑钢")},
        {u("X展架"), u("展具"), u("个"), 10, 35, true, words("60*160cm 80*180cm"), {}},
        {u("吸塑面板"), u("板材"), u("块"), 60, 300, false, words("60*60cm 80*80cm 100*100cm"), words("白色 红色 蓝色")},
    };
    return families;
}

const std::vector<ExpenseItem> &expenseItems()
{
    // Each entry follows ExpenseItem: name, payee kind, amount range and weight. The weights total
    // 99, so material payments at 30 make up about three in ten expenses. Rent, at 6000 to 12000,
    // is rare at weight 2.
    static const std::vector<ExpenseItem> items = {
        {u("材料款"), Payee::Supplier, 500, 30000, 30},  {u("外发加工费"), Payee::Supplier, 300, 12000, 10},
        {u("房租"), Payee::Landlord, 6000, 12000, 2},     {u("水电费"), Payee::Utility, 300, 3000, 4},
        {u("工资"), Payee::Staff, 3500, 9000, 10},        {u("运费"), Payee::Logistics, 30, 800, 12},
        {u("油费"), Payee::Fuel, 100, 600, 10},           {u("餐费"), Payee::Shop, 50, 600, 8},
        {u("办公用品"), Payee::Shop, 20, 500, 5},         {u("电话费"), Payee::Telecom, 50, 400, 3},
        {u("设备维修"), Payee::Shop, 100, 3000, 3},       {u("税费"), Payee::Tax, 200, 5000, 2},
    };
    return items;
}

QString pinyinInitials(const QString &name)
{
    // Only the characters of the material names; the test checks that none is missing.
    static const QHash<QChar, QChar> initials = [] {
        const struct
        {
            char initial;
            const char *chars;
        } table[] = {
            {'B', "板不背布玻边宝"}, {'C', "材"},         {'D', "镀电灯带雕刀"},   {'F', "方弗发反"},
            {'G', "管钢关构攻光"},   {'H', "绘"},         {'J', "胶角结即金架"},   {'K', "克开卡刻"},
            {'L', "力铝璃螺拉"},     {'M', "模膜面"},     {'P', "喷膨片"},         {'Q', "漆"},
            {'S', "塑水丝时双绳"},   {'T', "铁条贴钛铜"}, {'X', "锌锈雪写相线箱型吸"}, {'Y', "亚源油易"},
            {'Z', "组真纸自胀字展"},
        };
        QHash<QChar, QChar> map;
        // If a character appeared under two letters, the later row would win, because
        // QHash::insert replaces the earlier value.
        for (const auto &row : table)
            for (QChar c : QString::fromUtf8(row.chars))
                map.insert(c, QLatin1Char(row.initial));
        return map;
    }();
    QString code;
    for (QChar c : name) {
        // ASCII letters and digits are upper-cased and kept, other ASCII such as blanks, '*' or
        // '.' is dropped, and anything else is looked up. Example: "LED灯带" gives "LEDDD", "亚克力板"
        // gives "YKLB" and "KT板" gives "KTB".
        if (c.unicode() < 128) {
            if (c.isLetterOrNumber())
                code += c.toUpper();
        } else {
            code += initials.value(c, QLatin1Char('?'));
        }
    }
    return code;
}

} // namespace Vocab
